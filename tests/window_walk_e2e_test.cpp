// A player's walk in the real window: title, level select, a game, Esc, title again.
// Keys go in through XTEST, as a keyboard would type them; the screen is read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "x11_support.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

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

// Polls the window until `what` shows, for at most timeoutMs.
bool WaitFor(Display* d, unsigned long window, bool (*what)(const Surface&), int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (what(test::Capture(d, window, 480, 360))) return true;
    test::SleepMs(50);
  }
  return false;
}

TEST(RealWindow, WalksFromTheTitleIntoAGameAndBack) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy"});
  const auto window = test::WaitForWindow(x.display(), "marule", 10000);
  ASSERT_TRUE(window);
  auto shot = [&] { return test::Capture(x.display(), window->id, 480, 360); };
  auto waitFor = [&](bool (*what)(const Surface&), int timeoutMs) {
    return WaitFor(x.display(), window->id, what, timeoutMs);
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

// The sound font cut away while the title shows: the tune the match starts, from a font
// that no longer holds its instruments, must not take the game down.
TEST(RealWindow, PlaysOnWhenItsSoundFontIsCutAwayUnderIt) {
  constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!fs::is_regular_file(kTimGM6mb)) GTEST_SKIP() << "needs TimGM6mb";
  const fs::path dir =
      fs::path(testing::TempDir()) / ("marule_e2e_font_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path font = dir / "font.sf2", said = dir / "stderr.txt";
  fs::copy_file(kTimGM6mb, font, fs::copy_options::overwrite_existing);

  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::Child game(
      {"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", (test::BuildDir() / "marule").string(),
       said.string()},
      {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy", "SDL_SOUNDFONTS=" + font.string()});
  const auto window = test::WaitForWindow(x.display(), "marule", 10000);
  ASSERT_TRUE(window);
  auto waitFor = [&](bool (*what)(const Surface&), int timeoutMs) {
    return WaitFor(x.display(), window->id, what, timeoutMs);
  };
  ASSERT_TRUE(waitFor(ShowsMainMenu, 5000)) << "no main menu";
  fs::resize_file(font, 0);
  test::TypeKey(x.display(), "z");
  ASSERT_TRUE(waitFor(ShowsLevelSelect, 3000)) << "no level select";
  test::SleepMs(200);
  test::TypeKey(x.display(), "z");
  // The match starts the tune as the curtain opens on the board; the tune's first
  // instrument is read from the font at once, and one line says it could not be.
  ASSERT_TRUE(waitFor(ShowsBoard, 8000)) << "no match";
  const std::string line = "marule: the sound font '" + font.string() +
                           "' can no longer be read (it has been cut short)";
  std::string text;
  for (int waited = 0; waited < 5000 && !game.Wait(0); waited += 50) {
    text = test::ReadText(said);
    if (text.find(line) != std::string::npos) break;
    test::SleepMs(50);
  }
  EXPECT_EQ(test::Occurrences(text, line), 1u) << "waited for the line saying so; got: " << text;
  EXPECT_TRUE(ShowsBoard(test::Capture(x.display(), window->id, 480, 360)));
  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(10000);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0) << "the game did not play on: " << test::ReadText(said);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace marule
