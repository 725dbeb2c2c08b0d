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

// Pixels of exactly this colour in the box [x0, x1] x [y0, y1].
int InkOf(const Surface& s, int x0, int y0, int x1, int y1, Rgb colour) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += s.At(x, y) == colour;
  return n;
}

// Pixels of `colour` in player k's box beside its score.
int InkBesideScore(const Surface& s, int k, Rgb colour) {
  const int x0 = k == 0 ? 0 : 365;
  return InkOf(s, x0, 70, x0 + 114, 115, colour);
}

// Whether player k's "Penalty!" shows, in the player's colour beside its score.
bool ShowsPenaltyOf(const Surface& s, int k) {
  return InkBesideScore(s, k, k == 0 ? RGB(60, 90, 180) : RGB(180, 90, 60)) > 20;
}

// Whether player k has pressed in this round, as the screen says: "Penalty!" before
// "SET!!", the big reaction time after it, each in the player's colour beside its score.
bool ShowsPressOf(const Surface& s, int k) {
  return ShowsPenaltyOf(s, k) ||
         InkBesideScore(s, k, k == 0 ? RGB(60, 60, 160) : RGB(160, 60, 60)) > 20;
}

// From the title at rest into a match of two: red joins on the level select with the right
// Shift, Z starts the match, and the match has run two frames since.
void WalkIntoAMatchOfTwo(Display* d, test::WindowView& view) {
  const Surface title = test::TitleAtRest(), levels = test::LevelSelectAtRest();
  ASSERT_TRUE(view.WaitForPicture(title)) << "no title at rest: " << view.DifferenceFrom(title);
  ASSERT_TRUE(test::HoldKeyUntil(d, "z", [&] { return view.Shows(levels); }))
      << "no level select: " << view.DifferenceFrom(levels);
  // Red joins: the level select says so on its left, the rest as it was.
  ASSERT_TRUE(test::HoldKeyUntil(d, "Shift_R", [&] { return !view.Shows(levels); }))
      << "the right Shift did not let red join";
  ASSERT_TRUE(test::HoldKeyUntil(d, "z", [&] { return test::ShowsBoard(view.Shot()); }))
      << "no match after Z";
  // Two new pictures, so the match has seen Z go up.
  ASSERT_TRUE(view.WaitForNewPictures(2)) << "the match stands still";
}

// Two at one keyboard: red joins on the level select with the right Shift, and both
// action keys pressed at once, the left Shift and the right, are both taken in the match.
TEST(RealWindow, BothPlayersActionKeysAtOnceAreBothSeen) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy", "LANG=C"});
  const auto window = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(window);
  test::WindowView view(x.display(), window->id);
  Display* d = x.display();

  ASSERT_NO_FATAL_FAILURE(WalkIntoAMatchOfTwo(d, view));
  // Nobody has pressed yet.
  ASSERT_FALSE(ShowsPressOf(view.last(), 0) || ShowsPressOf(view.last(), 1));

  // Held together for several frames: frames see both down at once. (The two downs reach
  // the server one after the other, so the first frame may see only one; waiting for
  // both leaves that to the key latch, which keeps every press.)
  test::TypeChord(d, {"Shift_L", "Shift_R"}, 120);
  ASSERT_TRUE(view.WaitFor([](const Surface& s) {
    return ShowsPressOf(s, 0) && ShowsPressOf(s, 1);
  })) << "not both presses seen: blue "
      << ShowsPressOf(view.last(), 0) << ", red " << ShowsPressOf(view.last(), 1);

  test::RequestClose(d, window->id);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

// Each Shift alone is its own player's and nobody else's: real key events through XTEST,
// each Shift by its own key code, in a match of two. (xdotool's `keydown Shift_R` sends the
// left Shift first, which is a press of blue's: a tool that types a Shift must not add
// the other one.)
TEST(RealWindow, EachShiftAloneIsOnlyItsOwnPlayersPress) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy", "LANG=C"});
  const auto window = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(window);
  test::WindowView view(x.display(), window->id);
  Display* d = x.display();

  ASSERT_NO_FATAL_FAILURE(WalkIntoAMatchOfTwo(d, view));

  const struct {
    const char* key;
    int player;
  } presses[] = {{"Shift_R", 1}, {"Shift_L", 0}};
  for (const auto& press : presses) {
    SCOPED_TRACE(press.key);
    const int other = 1 - press.player;
    // A round in which nobody has pressed yet (a new one clears the last round's notice).
    ASSERT_TRUE(view.WaitFor([](const Surface& s) {
      return test::ShowsBoard(s) && !ShowsPressOf(s, 0) && !ShowsPressOf(s, 1);
    })) << "no round without a press";
    ASSERT_TRUE(test::HoldKeyUntil(d, press.key, [&] {
      return ShowsPressOf(view.Shot(), press.player);
    })) << "the press was not seen";
    // The frames that took it, and the next: the other player has not pressed. (Its
    // "Miss" would come only when the reaction window closes, a second after "SET!!".)
    ASSERT_TRUE(view.WaitForNewPictures(3)) << "the match stands still";
    EXPECT_FALSE(ShowsPenaltyOf(view.last(), other)) << "the other player's \"Penalty!\"";
  }

  test::RequestClose(d, window->id);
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
