// A close request (the close box, SIGTERM) can come at any frame. Whatever the game is
// doing, it ends at once with exit code 0: the window unloaded, every sound channel closed
// exactly once, and nothing drawn or played after the close.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sound/channels.h"
#include "support/scripted_player.h"
#include "test_support.h"
#include "title/menus.h"

namespace marule {
namespace {

struct CloseCase {
  const char* state;
  std::vector<KeyEvent> keys;
  // True while the game is in that state, judged when a frame's iteration is over.
  std::function<bool(const GameWindow&)> in;
  uint32_t into;        // the close comes this many frames after the state was first seen
  bool player = false;  // the scripted user plays instead of the keys
};

KeyEvent Press(uint32_t frame, Key key) {
  return {frame, key, KeyEventKind::Press};
}

bool InMatch(const GameWindow& w) {
  return w.loop() == LoopKind::Match && w.state().Mode == MatchMode::Game;
}
bool Running(const GameWindow& w) {
  return InMatch(w) && w.state().MatchResult == Outcome::Running && w.state().ReadyClock >= 0;
}

// Z, Z: an easy game against the computer, which wins while the user stands idle.
const std::vector<KeyEvent> kGame = {Press(10, Key::Z), Press(12, Key::Z)};

const CloseCase kCases[] = {
    {"title", {}, [](const GameWindow& w) { return w.loop() == LoopKind::Title; }, 20},
    {"level select",
     {Press(10, Key::Z)},
     [](const GameWindow& w) { return w.title().Screen == title::kLevelSelect; },
     5},
    {"settings",
     {Press(10, Key::Down), Press(12, Key::Down), Press(14, Key::Z)},
     [](const GameWindow& w) { return w.title().Screen == title::kSettings; },
     5},
    {"closing curtain", kGame,
     [](const GameWindow& w) { return w.loop() == LoopKind::TitleClosing; }, 20},
    // Seen at the end of the pause's own frame: the close comes during its one-second wait.
    {"one-second pause", kGame, [](const GameWindow& w) { return w.loop() == LoopKind::Pause; }, 0},
    {"match start", kGame,
     [](const GameWindow& w) { return InMatch(w) && w.state().ReadyClock < 0; }, 10},
    {"Ready...", kGame,
     [](const GameWindow& w) { return Running(w) && w.state().Countdown > w.state().SetMark(); },
     5},
    {"the window", kGame,
     [](const GameWindow& w) {
       return Running(w) && w.state().Countdown < w.state().SetMark() &&
              w.state().Countdown > w.state().CloseMark();
     },
     3},
    {"the result",
     {},
     [](const GameWindow& w) { return InMatch(w) && w.state().MatchResult != Outcome::Running; },
     30,
     true},
    {"the match closing",
     {Press(10, Key::Z), Press(12, Key::Z), Press(150, Key::Esc)},
     [](const GameWindow& w) { return w.loop() == LoopKind::MatchClosing; },
     10},
    {"the demonstration",
     {Press(10, Key::Down), Press(12, Key::Z)},
     [](const GameWindow& w) {
       return w.loop() == LoopKind::Match && w.state().Mode == MatchMode::Demonstration;
     },
     300},
};

void PrintTo(const CloseCase& c, std::ostream* out) {
  *out << c.state;
}

std::string Name(const testing::TestParamInfo<CloseCase>& info) {
  std::string n = info.param.state;
  std::erase(n, '.');
  for (char& c : n)
    if (c == ' ' || c == '-') c = '_';
  return n;
}

class CloseAnyTime : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseAnyTime, EndsAtOnceAndPutsEverythingAway) {
  const CloseCase& c = GetParam();

  // First find the frame: the same keys always give the same run.
  uint32_t seen = 0;
  {
    HeadlessConfig config;
    config.events = c.keys;
    config.closeAfterFrames = 60000;
    test::Headless h(config);
    ScriptedPlayer player(h.window);
    h.platform.onFrameEnd = [&](uint32_t frame) {
      if (c.player) player.OnFrameEnd(h.platform, frame);
      if (seen == 0 && c.in(h.window)) {
        seen = frame;
        h.platform.CloseWindow();  // that is all this run was for
      }
    };
    h.window.Run();
  }
  ASSERT_GT(seen, 0u) << "the run never reached " << c.state;
  const uint32_t closeAt = seen + c.into;

  HeadlessConfig config;
  config.events = c.keys;
  config.events.push_back({closeAt, Key::Esc, KeyEventKind::Close});
  test::Headless h(config);
  ScriptedPlayer player(h.window);
  uint32_t presentsBefore = 0;
  h.platform.onFrameEnd = [&](uint32_t frame) {
    if (c.player) player.OnFrameEnd(h.platform, frame);
    if (frame == closeAt - 1) presentsBefore = h.platform.presents();
  };
  EXPECT_EQ(h.window.Run(), 0);
  h.platform.Finish();

  // The close came where the row says; no frame ran after it.
  EXPECT_TRUE(c.in(h.window)) << "closed in another state than " << c.state;
  EXPECT_EQ(h.platform.frame(), closeAt);
  EXPECT_EQ(h.window.quitRequested(), 1);
  EXPECT_TRUE(h.window.unloaded());
  EXPECT_EQ(h.platform.presents(), presentsBefore);
  EXPECT_FALSE(h.platform.presentedAfterClose());

  // From the close on, only the closing of every channel, each exactly once.
  std::map<std::string, int> closes;
  for (const auto& e : h.media.Entries()) {
    if (e.frame < closeAt) continue;
    ASSERT_TRUE(e.command.starts_with("close ")) << "after the close: " << e.command;
    ++closes[e.command.substr(6)];
  }
  ASSERT_EQ(closes.size(), size_t{kAliasCount}) << "channels closed at the close";
  for (int i = 0; i < kAliasCount; ++i)
    EXPECT_EQ(closes[std::string(AliasName(static_cast<Alias>(i)))], 1)
        << AliasName(static_cast<Alias>(i));
  // And over the whole run, nothing is left open.
  std::set<std::string> open;
  for (const auto& e : h.media.Entries()) {
    const auto space = e.command.rfind(' ');
    if (e.command.starts_with("open ")) open.insert(e.command.substr(space + 1));
    if (e.command.starts_with("close ")) open.erase(e.command.substr(space + 1));
  }
  EXPECT_TRUE(open.empty()) << *open.begin() << " left open";
}

INSTANTIATE_TEST_SUITE_P(EveryState, CloseAnyTime, testing::ValuesIn(kCases), Name);

}  // namespace
}  // namespace marule
