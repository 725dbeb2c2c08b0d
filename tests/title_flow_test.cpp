// The title's transitions: the opening curtain, the hand-over to the match, and the
// title and the match taking turns for a long run, a second player staying joined across
// their turns.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "draw/ttf/font_glyphs.h"
#include "support/process_memory.h"
#include "title/menus.h"
#include "title_harness.h"

namespace marule::title_test {
namespace {

constexpr Rgb kBar = RGB(180, 180, 180);

TEST(TitleCurtain, OpensInFiftyLogicFramesAtBothFrameRates) {
  // Row y = 220 crosses the bar under "ゲーム開始" (120..340); these columns hold only the
  // bar, so each shows either a curtain strip or the bar.
  std::vector<int> columns;
  for (int x = 120; x < 140; ++x) columns.push_back(x);
  for (int x = 262; x <= 340; ++x) columns.push_back(x);
  constexpr int y = 220;

  for (const int half : {0, 1}) {
    SCOPED_TRACE(half ? "30 FPS" : "60 FPS");
    TitleRun run({}, 60);
    int checked = 0;
    run.onFrame = [&](uint32_t frame) {
      if (frame > 60) return;
      // With 30 FPS only even frames are drawn (the title restarts the draw phase); the
      // first is then the closed curtain shown on entry.
      const int drawn = half ? static_cast<int>(frame & ~1u) : static_cast<int>(frame);
      const int width = drawn == 0 ? 240 : std::max(50 - drawn, 0) * 5;
      const Surface& shown = run.platform.shown();
      for (int x : columns) {
        const bool strip = x < width || x >= kScreenWidth - width;
        const Rgb want = strip ? run.window.pics().PicCurtain.At(x, y) : kBar;
        if (shown.At(x, y) != want) {
          ADD_FAILURE() << "frame " << frame << ", x " << x << ": curtain " << width;
          return;
        }
      }
      ++checked;
    };
    run.RunOnce([&](TitleContext& t) {
      // As a match at "30 FPS" may leave the cadence: one frame short of a drawn one.
      t.Settings.HalfFrameRate = FrameRate::Fps30;
      t.Host.AdvanceCadence();
      t.Settings.HalfFrameRate = static_cast<FrameRate>(half);
    });
    EXPECT_EQ(checked, 60);
  }
}

// Z on "ゲーム開始" at 10 and on "易しい" at 12: the curtain closes over frames 13..62
// and frame 63 is the one-second pause.
constexpr uint32_t kChosen = 12, kClosingEnd = 62, kPause = 63;

TEST(TitleHandOver, CurtainClosesOverTheLastMenuFrameThenPausesOneSecond) {
  TitleRun run({Press(10, Key::Z), Press(kChosen, Key::Z)}, 400);
  std::map<uint32_t, uint32_t> clock;
  run.onFrame = [&](uint32_t frame) { clock[frame] = run.window.cadence().LastFrameTime; };
  run.RunOnce();
  ASSERT_GT(run.media.Entries().size(), run.startupCommands);
  EXPECT_EQ(run.media.Entries()[run.startupCommands].command, "stop BGM");  // on entry
  EXPECT_EQ(run.window.quitRequested(), 0);
  EXPECT_EQ(run.platform.frame(), kPause);
  EXPECT_EQ(run.At(kChosen + 1).loop, LoopKind::TitleClosing);
  EXPECT_EQ(run.At(kClosingEnd - 1).loop, LoopKind::TitleClosing);
  EXPECT_EQ(run.window.cadence().LastFrameTime - clock.at(kClosingEnd), 1000u);
  // Closed: the whole picture is the curtain image.
  EXPECT_FALSE(InkIn(run.platform.shown(), run.window.pics().PicCurtain, 0, 0, 479, 359));
}

TEST(TitleHandOver, CloseRequestInTheMenusTheClosingCurtainOrThePauseStartsNoMatch) {
  for (uint32_t closeAt : {kChosen - 1, kChosen + 20, kPause}) {
    SCOPED_TRACE(closeAt == kPause   ? "during the pause"
                 : closeAt > kChosen ? "during the closing curtain"
                                     : "on the level select");
    HeadlessConfig config;
    config.events = {Press(10, Key::Z), Press(kChosen, Key::Z), Close(closeAt)};
    RecordingMediaDevice media;
    DataDir data;
    HeadlessPlatform platform(config, media);
    platform.onFrameBegin = [&](uint32_t frame) { media.SetFrame(frame); };
    FontText text;
    GameWindow window(platform, data.path(), text);
    uint32_t presentsAtClose = 0;
    platform.onFrameEnd = [&](uint32_t frame) {
      if (frame == closeAt - 1) presentsAtClose = platform.presents();
    };
    EXPECT_EQ(window.Run(), 0);
    platform.Finish();
    EXPECT_EQ(window.quitRequested(), 1);
    // Nothing after the close: no further frame, no picture, no sound.
    EXPECT_EQ(platform.frame(), closeAt);
    EXPECT_EQ(platform.presents(), presentsAtClose);
    EXPECT_FALSE(platform.presentedAfterClose());
    for (const auto& s : media.Entries())
      EXPECT_TRUE(s.frame < closeAt || s.command.starts_with("close")) << s.command;
  }
}

TEST(TitleHandOver, AThousandTitleAndMatchTurnsKeepTheStackFlatAndMemorySteady) {
  // Each turn: Z, Z on the title's second and fourth frames (the delay of the last choice
  // lasts until the keys are seen released), 50 closing frames, the pause; then Esc on
  // the match's second frame, its 50 closing frames, and the next title 107 frames on.
  constexpr uint32_t kTurn = 107, kTurns = 1000;
  HeadlessConfig config;
  for (uint32_t t = 0; t < kTurns; ++t) {
    config.events.push_back(Press(2 + kTurn * t, Key::Z));
    config.events.push_back(Press(4 + kTurn * t, Key::Z));
    config.events.push_back(Press(57 + kTurn * t, Key::Esc));
  }
  config.events.push_back(Close(1 + kTurn * kTurns));
  RecordingMediaDevice media;
  DataDir data;
  HeadlessPlatform platform(config, media);
  FontText text;
  GameWindow window(platform, data.path(), text);

  uintptr_t lowest = UINTPTR_MAX, highest = 0;
  uint32_t closings = 0, matches = 0;
  LoopKind last = LoopKind::Title;
  long residentEarly = 0;
  bool running = true;
  platform.onFrameEnd = [&](uint32_t frame) {
    if (!running) return;
    // How deep the title's frame wait sits on the stack.
    int marker = 0;
    const auto depth = reinterpret_cast<uintptr_t>(&marker);
    if (window.loop() == LoopKind::Title) {
      lowest = std::min(lowest, depth);
      highest = std::max(highest, depth);
    }
    if (window.loop() == LoopKind::TitleClosing && last == LoopKind::Title) ++closings;
    if (window.loop() == LoopKind::Match && last != LoopKind::Match) ++matches;
    last = window.loop();
    if (frame == kTurn * 100) residentEarly = ResidentKb();
  };
  EXPECT_EQ(window.Run(), 0);
  running = false;
  platform.Finish();

  EXPECT_EQ(closings, kTurns);
  EXPECT_EQ(matches, kTurns);
  EXPECT_EQ(platform.frame(), 1 + kTurn * kTurns);
  EXPECT_LT(highest - lowest, 256u);
  const long grownKb = ResidentKb() - residentEarly;
#ifdef MARULE_SANITIZED
  // AddressSanitizer keeps freed memory in quarantine, so resident memory grows by design.
  std::printf("resident memory grew by %ld KiB (not checked under the sanitizers)\n", grownKb);
#else
  EXPECT_LT(grownKb, 4096) << "resident memory grew by " << grownKb << " KiB";
#endif
}

// Two people at the keyboard, red joining once. Each step waits for a state of the game and
// then presses its key; on the title it waits for the curtain to open first, so that what
// the step keeps of the picture is the whole screen.
struct Step {
  const char* waitsFor;  // said when the wait runs out
  std::function<bool(const GameWindow&)> in;
  Key key;
  const char* keep = nullptr;  // the picture shown then, kept under this name
};

std::function<bool(const GameWindow&)> OnMenu(int screen, int cursor) {
  return [=](const GameWindow& w) {
    return w.loop() == LoopKind::Title && w.title().Screen == screen && w.title().Cursor == cursor;
  };
}
bool InAMatch(const GameWindow& w) {
  return w.loop() == LoopKind::Match;
}

// Red stays joined through a match ended by Esc, the rules demonstration (which the
// computer plays, on both sides) and the settings; the level select shows it at once,
// exactly as right after the join, until "戻る" lets red go.
TEST(TitleHandOver, RedStaysJoinedUntilTheWayBackLetsRedGo) {
  using title::kLevelSelect, title::kMainMenu, title::kSettings;
  const Step steps[] = {
      {"the main menu", OnMenu(kMainMenu, 1), Key::Z},
      {"the level select", OnMenu(kLevelSelect, 0), Key::RedAction, "alone"},
      {"the level select, red joined",
       [](const GameWindow& w) { return OnMenu(kLevelSelect, 0)(w) && w.title().Chosen.RedJoined; },
       Key::Z, "joined"},
      {"the first match", InAMatch, Key::Esc},
      {"the main menu after the match", OnMenu(kMainMenu, 1), Key::Z},
      {"the level select after the match", OnMenu(kLevelSelect, 0), Key::Z, "after the match"},
      {"the second match", InAMatch, Key::Esc},
      {"the main menu after the second match", OnMenu(kMainMenu, 1), Key::Down},
      {"\"ルール説明\"", OnMenu(kMainMenu, 2), Key::Z},
      {"the demonstration", InAMatch, Key::Esc},
      {"the main menu after the demonstration", OnMenu(kMainMenu, 1), Key::Up},
      {"\"設定\"", OnMenu(kMainMenu, 3), Key::Z},
      {"the settings on \"完了\"", OnMenu(kSettings, 3), Key::Z},
      {"the main menu after the settings", OnMenu(kMainMenu, 1), Key::Z},
      {"the level select after the demonstration", OnMenu(kLevelSelect, 0), Key::Down,
       "after the demonstration"},
      {"\"普通\"", OnMenu(kLevelSelect, 1), Key::Down},
      {"\"難しい\"", OnMenu(kLevelSelect, 2), Key::Down},
      {"\"戻る\"", OnMenu(kLevelSelect, 3), Key::Z},
      {"the main menu after \"戻る\"", OnMenu(kMainMenu, 1), Key::Z},
      {"the level select after \"戻る\"", OnMenu(kLevelSelect, 0), Key::Z, "let go"},
      {"the match after \"戻る\"", InAMatch, Key::Esc},
  };
  // In logic frames: the curtain opens in 50, and a key's effect is drawn within 2 (30 FPS).
  constexpr uint32_t kCurtainOpen = 52, kKeyShown = 4;

  DataDir data;
  RecordingMediaDevice media;
  HeadlessConfig config;
  config.closeAfterFrames = 5000;
  HeadlessPlatform platform(config, media);
  FontText text;
  GameWindow window(platform, data.path(), text);

  size_t next = 0;
  uint32_t titleFrames = 0, lastKey = 0;
  std::map<std::string, Surface> kept;
  std::vector<MatchSetup> matches;  // each match's setup, as it started
  LoopKind before = LoopKind::Title;
  platform.onFrameEnd = [&](uint32_t frame) {
    const LoopKind loop = window.loop();
    titleFrames = loop == LoopKind::Title ? titleFrames + 1 : 0;
    if (loop == LoopKind::Match && before != LoopKind::Match) {
      const MatchState& s = window.state();
      matches.push_back({s.Mode,
                         s.ExtraGame,
                         {s.MatchChoice[0], s.MatchChoice[1]},
                         {s.IsComputer[0], s.IsComputer[1]}});
    }
    before = loop;
    if (next == std::size(steps) || frame < lastKey + kKeyShown) return;
    if (loop == LoopKind::Title && titleFrames < kCurtainOpen) return;
    const Step& step = steps[next];
    if (!step.in(window)) return;
    if (step.keep) kept[step.keep] = platform.shown();
    platform.Schedule({frame + 1, step.key, KeyEventKind::Press});
    lastKey = frame + 1;
    if (++next == std::size(steps))
      platform.Schedule({frame + kKeyShown, Key::Esc, KeyEventKind::Close});
  };
  EXPECT_EQ(window.Run(), 0);
  platform.Finish();
  ASSERT_EQ(next, std::size(steps))
      << "waited for " << steps[next].waitsFor << " until frame " << platform.frame();

  const struct {
    MatchMode mode;
    uint8_t isComputer[2];
  } expected[] = {
      {MatchMode::Game, {0, 0}},
      {MatchMode::Game, {0, 0}},
      {MatchMode::Demonstration, {1, 1}},
      {MatchMode::Game, {0, 1}},
  };
  ASSERT_EQ(matches.size(), std::size(expected));
  for (size_t i = 0; i < matches.size(); ++i) {
    SCOPED_TRACE("match " + std::to_string(i + 1));
    EXPECT_EQ(matches[i].Mode, expected[i].mode);
    EXPECT_EQ(matches[i].IsComputer[0], expected[i].isComputer[0]);
    EXPECT_EQ(matches[i].IsComputer[1], expected[i].isComputer[1]);
  }
  // The note is there at once, as it was right after the join; once red has gone, the
  // level select is as it was before the join.
  const auto same = [](const Surface& a, const Surface& b) { return !InkIn(a, b, 0, 0, 479, 359); };
  EXPECT_FALSE(same(kept.at("alone"), kept.at("joined")));
  EXPECT_TRUE(same(kept.at("after the match"), kept.at("joined")));
  EXPECT_TRUE(same(kept.at("after the demonstration"), kept.at("joined")));
  EXPECT_TRUE(same(kept.at("let go"), kept.at("alone")));
}

}  // namespace
}  // namespace marule::title_test
