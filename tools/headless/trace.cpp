#include "trace.h"

#include <sstream>
#include <type_traits>

#include "app/game_window.h"

namespace marule {

std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, because where char is signed the bytes of UTF-8 above 0x7F would be negative and
    // pass for control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;  // UTF-8 passes as it is
    }
  }
  return out + '"';
}

namespace {

// Writes one flat JSON object. Each member call returns the writer for chaining, and Close ends
// the object.
class Json {
 public:
  // The unary plus promotes small types to int: without it a uint8_t of 65 would print as the
  // letter A. A bool comes out as 0 or 1, an enum as its underlying number.
  template <typename T>
  Json& Field(const char* name, T value) {
    Name(name);
    if constexpr (std::is_enum_v<T>)
      out_ << +static_cast<std::underlying_type_t<T>>(value);
    else
      out_ << +value;
    return *this;
  }
  Json& Text(const char* name, const char* value) {
    Name(name);
    out_ << JsonQuoted(value);
    return *this;
  }
  // Takes the array by reference so that its length N is deduced and no count can disagree with
  // it.
  template <typename T, size_t N>
  Json& List(const char* name, const T (&values)[N]) {
    Name(name);
    out_ << '[';
    for (size_t i = 0; i < N; ++i) {
      out_ << (i ? "," : "");
      if constexpr (std::is_enum_v<T>)
        out_ << +static_cast<std::underlying_type_t<T>>(values[i]);
      else
        out_ << +values[i];
    }
    out_ << ']';
    return *this;
  }
  // Writes one value per board cell, in cell order, with `get` picking the member; the same
  // position in each such list is the same cell.
  template <typename Get>
  Json& Cells(const char* name, const MatchState& s, Get get) {
    Name(name);
    out_ << '[';
    for (int n = 0; n < kCells; ++n) out_ << (n ? "," : "") << +get(s.Cell(n));
    out_ << ']';
    return *this;
  }
  // Adds just the closing brace, since Name writes the opening one: at least one member must come
  // first.
  std::string Close() { return out_.str() + "}"; }

 private:
  // The first member opens the object, each later one is parted by a comma.
  void Name(const char* name) {
    out_ << (first_ ? "{" : ",") << JsonQuoted(name) << ':';
    first_ = false;
  }
  std::ostringstream out_;
  bool first_ = true;
};

}  // namespace

std::string TraceLine(const GameWindow& w, uint32_t frame, TraceFields fields) {
  const MatchState& s = w.state();
  const GameSettings& settings = w.settings();
  // What a player sees and the rules decide by (tests/golden/README.md says what each
  // field means): the golden runs hold these and no more.
  // Until the match starts, the match's setup and the user's key delay are the title's,
  // as it will hand them over; the match takes them in at its start.
  const bool menus = w.loop() == LoopKind::Title || w.loop() == LoopKind::TitleClosing ||
                     w.loop() == LoopKind::Pause;
  const Handover& chosen = w.title().Chosen;
  MatchSetup setup = chosen.Match;
  uint8_t keyDelay[kPlayers] = {chosen.KeyDelay, s.KeyDelay[1]};
  if (!menus) {
    setup = {s.Mode,
             s.ExtraGame,
             {s.MatchChoice[0], s.MatchChoice[1]},
             {s.IsComputer[0], s.IsComputer[1]}};
    keyDelay[0] = s.KeyDelay[0];
  }
  Json j;
  j.Field("frame", frame)
      .Field("clock", w.cadence().LastFrameTime)
      .Text("loop", LoopName(w.loop()));
  if (w.loop() == LoopKind::Title)
    j.Field("screen", w.title().Screen).Field("cursor", w.title().Cursor);
  j.Field("MatchClock", s.MatchClock)
      .Field("Countdown", s.Countdown)
      .Field("ReadyClock", s.ReadyClock)
      .Field("RoundNumber", s.RoundNumber)
      .Field("MatchResult", s.MatchResult)
      .Field("ResultClock", s.ResultClock)
      .Field("TargetScore", s.TargetScore)
      .Field("Mode", setup.Mode)
      .Field("ExtraGame", setup.ExtraGame)
      .List("Score", s.Score)
      .List("ShownScore", s.ShownScore)
      .List("CursorCell", s.CursorCell)
      .List("PressState", s.PressState)
      .List("ReactionFrames", s.ReactionFrames)
      .List("MatchChoice", setup.MatchChoice)
      .List("IsComputer", setup.IsComputer)
      .Cells("Owner", s, [](const BoardCell& c) { return c.Owner; })
      .Cells("Age", s, [](const BoardCell& c) { return c.Age; })
      .Field("MusicSetting", settings.MusicSetting)
      .Field("SoundSetting", settings.SoundSetting)
      .Field("HalfFrameRate", settings.HalfFrameRate)
      .Field("ExtraUnlocked", settings.ExtraUnlocked)
      .Field("QuitRequested", w.quitRequested());
  if (fields == TraceFields::Observable) return j.Close();

  // The rest of the state, for finding out why a run went as it did: the computer's
  // targets and weights, the input latches, the scratch words, the cell effects (which
  // show in the picture), the clock reading of the match start and the frame-rate meter.
  const FpsMeter& m = w.cadence().Fps;
  const uint32_t fps[4] = {m.StampMs, m.ElapsedMs, m.Frames, m.LastRate};
  j.Field("MoveSoundDelay", s.MoveSoundDelay)
      .Field("MatchStartTime", s.MatchStartTime)
      .List("Scratch", s.Scratch)
      .List("TargetCell", s.TargetCell)
      .List("PiecesOnBoard", s.PiecesOnBoard)
      .List("HeldKeys", s.HeldKeys)
      .List("KeyDelay", keyDelay)
      .List("LastAction", s.LastAction)
      .Cells("Fresh", s, [](const BoardCell& c) { return c.Fresh; })
      .Cells("LockRounds", s, [](const BoardCell& c) { return c.LockRounds; })
      .Cells("EffectKind", s, [](const BoardCell& c) { return c.EffectKind; })
      .Cells("EffectFrame", s, [](const BoardCell& c) { return c.EffectFrame; })
      .Cells("EffectLength", s, [](const BoardCell& c) { return c.EffectLength; })
      .Cells("EffectPlayer", s, [](const BoardCell& c) { return c.EffectPlayer; })
      .Cells("BlockFlash", s, [](const BoardCell& c) { return c.BlockFlash; })
      .Cells("Weight", s, [](const BoardCell& c) { return c.Weight; })
      .List("FpsMeter", fps);
  return j.Close();
}

}  // namespace marule
