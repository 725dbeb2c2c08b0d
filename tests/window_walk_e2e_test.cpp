// A player's walk in the real window: title, level select, a game, Esc, title again.
// Keys go in through XTEST, as a keyboard would type them; the screen is read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "window_walk.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

TEST(RealWindow, WalksFromTheTitleIntoAGameAndBack) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy"});
  const auto window = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(window);
  test::WindowView view(x.display(), window->id);

  ASSERT_NO_FATAL_FAILURE(test::WalkIntoAnEasyGame(x.display(), view));
  const Surface title = test::TitleAtRest();
  EXPECT_FALSE(view.Shows(title));
  // Two new pictures: the game has run a frame that saw Z go up, which it counts as held
  // until then, and Esc would not leave the match. The match reads Esc once a frame, so a
  // tap counts; a held Esc would end the game on the title that follows.
  ASSERT_TRUE(view.WaitForNewPictures(2)) << "the match stands still";
  test::TypeKey(x.display(), "Escape", 0);
  ASSERT_TRUE(view.WaitForPicture(title)) << "no title after Esc: " << view.DifferenceFrom(title);
  EXPECT_FALSE(test::ShowsBoard(view.last()));

  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(test::kWaitMs);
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
  const auto window = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(window);
  test::WindowView view(x.display(), window->id);
  const Surface title = test::TitleAtRest();
  ASSERT_TRUE(view.WaitForPicture(title)) << "no title at rest: " << view.DifferenceFrom(title);
  fs::resize_file(font, 0);
  // The match starts the tune as the curtain opens on the board; the tune's first
  // instrument is read from the font at once, and one line says it could not be.
  ASSERT_NO_FATAL_FAILURE(test::WalkIntoAnEasyGame(x.display(), view));
  const std::string line = "marule: the sound font '" + font.string() +
                           "' can no longer be read (it has been cut short)";
  std::string text;
  test::WaitUntil([&] {
    text = test::ReadText(said);
    return text.find(line) != std::string::npos || game.Wait(0).has_value();
  });
  EXPECT_EQ(test::Occurrences(text, line), 1u) << "waited for the line saying so; got: " << text;
  ASSERT_TRUE(view.WaitForNewPictures(2)) << "the match stands still";
  EXPECT_TRUE(test::ShowsBoard(view.last()));
  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0) << "the game did not play on: " << test::ReadText(said);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace marule
