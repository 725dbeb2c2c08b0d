// A player's walk in the real window: title, level select, a game, Esc, title again.
// Keys go in through XTEST, as a keyboard would type them; the screen is read back.
#include <gtest/gtest.h>

#include "test_support.h"
#include "x11_support.h"

namespace marule {
namespace {

// The bar under the main menu's second row ("ゲーム開始", the cursor's start row).
bool ShowsMainMenu(const Surface& s) {
  return s.At(200, 220) == RGB(180, 180, 180);
}
// The level select's bar under "易しい".
bool ShowsLevelSelect(const Surface& s) {
  return s.At(200, 215) == RGB(180, 180, 180);
}
// The left edge of the bottom row's grid box, which only the match screen has.
bool ShowsBoard(const Surface& s) {
  return s.At(117, 250) == RGB(100, 100, 100);
}

TEST(RealWindow, WalksFromTheTitleIntoAGameAndBack) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy"});
  const auto window = test::WaitForWindow(x.display(), "marule", 10000);
  ASSERT_TRUE(window);
  auto shot = [&] { return test::Capture(x.display(), window->id, 480, 360); };
  // Polls the screen until `what` shows, for at most timeoutMs.
  auto waitFor = [&](bool (*what)(const Surface&), int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
      if (what(shot())) return true;
      test::SleepMs(50);
    }
    return false;
  };

  ASSERT_TRUE(waitFor(ShowsMainMenu, 5000)) << "no main menu";
  test::TypeKey(x.display(), "z");
  ASSERT_TRUE(waitFor(ShowsLevelSelect, 3000)) << "no level select";
  // Let the game see every key up before the next press, as a player's finger would.
  test::SleepMs(200);
  test::TypeKey(x.display(), "z");
  // Closing curtain, a second's pause, then the board is revealed over two seconds.
  ASSERT_TRUE(waitFor(ShowsBoard, 8000)) << "no match";
  EXPECT_FALSE(ShowsMainMenu(shot()));
  test::SleepMs(200);
  test::TypeKey(x.display(), "Escape");
  ASSERT_TRUE(waitFor(ShowsMainMenu, 5000)) << "no title after Esc";
  EXPECT_FALSE(ShowsBoard(shot()));

  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(10000);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace marule
