// Small stand-ins for the engine's outside world, and helpers to build match fixtures.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "match/engine.h"

namespace marule::test {

// A parameterised test's name for a level, and whether it is the extra game: "Easy",
// "ExtraHard".
inline std::string LevelName(int level, bool extra = false) {
  static constexpr const char* kNames[] = {"Easy", "Normal", "Hard"};
  return std::string(extra ? "Extra" : "") + kNames[level];
}

// The keyboard as a test scripts it: keys held down, and presses that were released again
// before the next query. Each query clears that key's "pressed since" latch, as the real
// keyboard does, and is counted.
class ScriptedKeys final : public KeyInput {
 public:
  void Hold(Key k) { held_[Index(k)] = latch_[Index(k)] = true; }
  void Release(Key k) { held_[Index(k)] = false; }
  void Tap(Key k) { latch_[Index(k)] = true; }
  void ReleaseAll() {
    held_.fill(false);
    latch_.fill(false);
  }

  bool KeyDown(Key k) override {
    ++queries_[Index(k)];
    const bool down = held_[Index(k)] || latch_[Index(k)];
    latch_[Index(k)] = false;
    log_.push_back(k);
    return down;
  }

  int Queries(Key k) const { return queries_[Index(k)]; }
  const std::vector<Key>& Log() const { return log_; }
  void ClearLog() {
    queries_.fill(0);
    log_.clear();
  }

 private:
  static size_t Index(Key k) { return static_cast<size_t>(k); }
  std::array<bool, kKeyCount> held_{};
  std::array<bool, kKeyCount> latch_{};
  std::array<int, kKeyCount> queries_{};
  std::vector<Key> log_;
};

// Records every sound by alias.
class RecordingSound final : public SoundSink {
 public:
  void Play(Alias a) override { played.push_back(a); }
  int Count(Alias a) const {
    int n = 0;
    for (Alias p : played) n += p == a;
    return n;
  }
  void Clear() { played.clear(); }
  std::vector<Alias> played;
};

// A time of day that stands still, or moves on by `step` with every reading.
class FixedClock final : public TimeOfDaySource {
 public:
  explicit FixedClock(uint32_t start = 1000, uint32_t stepMs = 0) : now(start), step(stepMs) {}
  uint32_t TimeOfDayMs() override {
    ++readings;
    const uint32_t t = now;
    now += step;
    return t;
  }
  uint32_t now, step;
  int readings = 0;
};

// The three fakes together, with the MatchIo the engine takes.
struct World {
  ScriptedKeys keys;
  RecordingSound sound;
  FixedClock clock{1000, 1};
  MatchIo io{keys, sound, clock};
};

// Match parameters as the title sets them.
inline void SetGame(MatchState& s, int level, bool extra = false) {
  s.Mode = MatchMode::Game;
  s.ExtraGame = extra ? 1 : 0;
  s.IsComputer[0] = 0;
  s.IsComputer[1] = 1;
  s.MatchChoice[1] = static_cast<uint8_t>(level);
}
inline void SetDemonstration(MatchState& s) {
  s.Mode = MatchMode::Demonstration;
  s.ExtraGame = 0;
  s.IsComputer[0] = s.IsComputer[1] = 1;
  s.MatchChoice[0] = s.MatchChoice[1] = 1;
}

// A whole match start, as the match loop makes it.
inline void StartMatch(MatchState& s, World& w, uint32_t clockMs = 5000) {
  FillDemoTables(s);
  ResetMatch(s);
  BeginMatch(s, w.io, clockMs);
}

// Lays out pieces from a picture of the board: 'O', 'X', '#' (unusable), '.' (empty);
// lower-case 'o' and 'x' are fresh pieces. PiecesOnBoard follows the picture.
inline void Lay(MatchState& s, const std::string& board) {
  s.PiecesOnBoard[0] = s.PiecesOnBoard[1] = 0;
  for (int n = 0; n < kCells; ++n) {
    BoardCell& c = s.Cell(n);
    c = BoardCell{};
    switch (board[static_cast<size_t>(n)]) {
      case 'O':
        c.Owner = kPieceO;
        break;
      case 'X':
        c.Owner = kPieceX;
        break;
      case 'o':
        c.Owner = kPieceO;
        c.Fresh = 1;
        break;
      case 'x':
        c.Owner = kPieceX;
        c.Fresh = 1;
        break;
      case '#':
        c.Owner = kUnusable;
        break;
      default:
        break;
    }
    if (c.Owner == kPieceO || c.Owner == kPieceX) ++s.PiecesOnBoard[c.Owner - 1];
  }
}

// The board as the same kind of picture.
inline std::string Picture(const MatchState& s) {
  std::string out;
  for (int n = 0; n < kCells; ++n) {
    const BoardCell& c = s.Cell(n);
    const char piece[] = {'.', 'O', 'X', '#'};
    char ch = piece[c.Owner & 3];
    if (c.Fresh) ch = static_cast<char>(ch + ('a' - 'A'));
    out += ch;
  }
  return out;
}

// A match in progress for tests of single frames: a game at the level given, the
// keyboard player and the computer both free to act, the round at `countdown` before the
// next frame step. The computer stays idle unless a test lets the match clock pass 120.
inline void MidRound(MatchState& s, World& w, int countdown, int level = 0) {
  SetGame(s, level);
  StartMatch(s, w);
  s.Countdown = static_cast<int16_t>(countdown);
  s.ReadyClock = 100;
  s.MatchClock = 0;
  for (int p = 0; p < kPlayers; ++p) {
    s.HeldKeys[p] = 0;
    s.LastAction[p] = 0;
    s.KeyDelay[p] = 0;
  }
  w.sound.Clear();
  w.keys.ClearLog();
}

// Whether later ties win for this match start, round and player: the draw of the planning
// seed -(MatchStartTime + RoundNumber) - player, computed here on its own.
inline bool LaterTiesWin(int32_t matchStart, int round, int player) {
  const uint32_t seed = 0u - (static_cast<uint32_t>(matchStart) + static_cast<uint32_t>(round)) -
                        static_cast<uint32_t>(player);
  Rng rng;
  rng.Seed(static_cast<int32_t>(seed));
  return static_cast<int>(rng.Next() * 4.0f) == 1;
}

// A match start time for which later ties win (or lose) in round 0 for the player.
inline int32_t StartWithTies(bool laterWin, int player) {
  for (int32_t t = 1000;; ++t) {
    if (LaterTiesWin(t, 0, player) == laterWin) return t;
  }
}

}  // namespace marule::test
