#include "text_walk.h"

#include <gtest/gtest.h>

#include <map>

#include "match/engine.h"
#include "render/draw_match.h"
#include "test_support.h"

namespace marule::test {

namespace {

// Draws with the desktop's renderer and writes down every text asked for; when asked to,
// also with its ink, grouped by the frame (or set-up state) and the surface it is drawn on.
class TextLog final : public TextRenderer {
 public:
  TextLog(TextRenderer& inner, bool together) : inner_(inner), together_(together) {}
  void Draw(Surface& surface, std::string_view text, int x, int y, Rgb colour, int size) override {
    walk.asked.insert({std::string(text), size});
    if (together_) {
      const TextMetrics m = inner_.Measure(text, size);
      frame_[&surface].push_back({std::string(text), x, y, size, m.left, m.top, m.width, m.height});
    }
    inner_.Draw(surface, text, x, y, colour, size);
  }
  void Prewarm(std::string_view text, int size) override { inner_.Prewarm(text, size); }
  TextMetrics Measure(std::string_view text, int size) override {
    walk.asked.insert({std::string(text), size});
    return inner_.Measure(text, size);
  }
  // A new frame: what the last drew goes into its groups.
  void NextFrame() {
    for (auto& [surface, texts] : frame_)
      if (!texts.empty()) walk.together.insert(std::move(texts));
    frame_.clear();
  }
  Walk walk;

 private:
  TextRenderer& inner_;
  bool together_;
  std::map<const Surface*, std::vector<DrawnText>> frame_;
};

// One session: keys pressed (each held for two frames) from frame 60 on, 12 frames apart
// unless a pause says otherwise, then `frames` frames in all.
struct Session {
  const char* name;
  std::vector<Key> keys;
  uint32_t frames;
  bool extraUnlocked = false;
  uint32_t pressEvery = 12;
};

constexpr Key L = Key::Left, R = Key::Right, U = Key::Up, D = Key::Down, Z = Key::Z;

std::vector<Session> Sessions() {
  std::vector<Session> all = {
      // Every setting flipped both ways, then back to the menu.
      {"settings", {D, D, Z, D, R, D, L, D, R, L, D, U, U, U, L, U, R, D, D, R, L, D, D, Z}, 600},
      // The demonstration to its end: every line of the narration.
      {"demonstration", {D, Z}, 8400},
  };
  // Each level, idle (the computer wins, the user misses), and with a press now and then
  // (false starts, sets, removals, reaction times shown).
  for (bool extra : {false, true})
    for (int level = 0; level < 3; ++level)
      for (uint32_t every : {0u, 37u}) {
        Session s{"level", {Z}, 0, extra, 12};
        for (int i = 0; i < level; ++i) s.keys.push_back(D);
        s.keys.push_back(Z);
        if (every) {
          for (int i = 0; i < 160; ++i) s.keys.push_back(i % 5 == 4 ? R : Z);
          s.pressEvery = every;
        }
        s.frames = extra ? 4000 : 6000;
        all.push_back(s);
      }
  // Two people: red joins on the level select, and both press now and then.
  Session versus{"versus", {Z, Key::RedAction, Z}, 4000, false, 37};
  for (int i = 0; i < 100; ++i) versus.keys.push_back(i % 2 ? Key::RedAction : Key::BlueAction);
  all.push_back(versus);
  return all;
}

void PlaySessions(Language language, TextLog& log) {
  for (const Session& session : Sessions()) {
    HeadlessConfig config;
    uint32_t frame = 60;
    for (Key k : session.keys) {
      config.events.push_back({frame, k, KeyEventKind::Down});
      config.events.push_back({frame + 2, k, KeyEventKind::Up});
      // The menus take a key only after letting go of the last, and a choice blocks keys
      // for a second.
      frame += frame < 400 ? 30 : session.pressEvery;
    }
    config.closeAfterFrames = session.frames;
    RecordingMediaDevice media;
    HeadlessPlatform platform(config, media);
    GameWindow window(platform, BuildDir(), log, language);
    // Each frame drawn whole, every text in its order: the match otherwise draws only what
    // changed since the frame before.
    platform.onFrameBegin = [&](uint32_t) {
      log.NextFrame();
      window.MatchScreen().Pics.PicBack.TouchAll();
    };
    if (session.extraUnlocked) window.UnlockExtraGame();
    EXPECT_EQ(window.Run(), 0) << session.name;
    log.NextFrame();
  }
}

// The displays a session may not reach: each result, and each player's press states in
// each phase of the round, drawn from set-up states of a running match.
// `resultClock`: 20 catches a result as it slides in; from 30 on it stands at its place.
void DrawSetUpStates(Language language, TextLog& log, int16_t resultClock = 20) {
  RecordingMediaDevice media;
  HeadlessPlatform platform(HeadlessConfig{}, media);
  GameWindow w(platform, BuildDir(), log, language);
  w.OnLoad();
  MatchContext match = w.MatchScreen();
  MatchState& s = match.State;
  // A game against the computer, a game of two people, the demonstration.
  for (int kind = 0; kind < 3; ++kind)
    for (uint8_t extra = 0; extra <= 1; ++extra) {
      const MatchMode mode = kind == 2 ? MatchMode::Demonstration : MatchMode::Game;
      s.Mode = mode;
      s.ExtraGame = extra;
      s.IsComputer[0] = kind == 2 ? 1 : 0;
      s.IsComputer[1] = kind == 1 ? 0 : 1;
      ResetMatch(s);
      BeginMatch(s, match.Io, 0);
      log.NextFrame();
      MatchView view = ViewOf(match);
      DrawMatchBackdrop(view);
      s.ReadyClock = 100;
      s.MatchClock = 1000;
      for (int countdown : {s.SetMark() + 10, s.SetMark() - 5, s.CloseMark() - 5})
        for (PressKind press : {PressKind::None, PressKind::FalseStart, PressKind::Done})
          for (Outcome result :
               {Outcome::Running, Outcome::Player0Won, Outcome::Player1Won, Outcome::Draw}) {
            s.Countdown = static_cast<int16_t>(countdown);
            s.MatchResult = result;
            s.ResultClock = result == Outcome::Running ? 0 : resultClock;
            for (int k = 0; k < kPlayers; ++k) {
              s.PressState[k] = press;
              s.ReactionFrames[k] = static_cast<uint8_t>(17 + 40 * k);
              s.Score[k] = s.ShownScore[k] = 123456 * k;
            }
            s.PiecesOnBoard[1] = 3;
            match.Pics.PicBack.TouchAll();  // drawn whole, as above
            DrawMatchFrame(match);
            log.NextFrame();
          }
    }
}

}  // namespace

Walk WalkMatchAtRest(Language language) {
  FontText fonts;
  TextLog log(fonts, true);
  DrawSetUpStates(language, log, 60);
  return std::move(log.walk);
}

Walk WalkEveryScreen(Language language, bool together) {
  FontText fonts;
  TextLog log(fonts, together);
  PlaySessions(language, log);
  DrawSetUpStates(language, log);
  return std::move(log.walk);
}

}  // namespace marule::test
