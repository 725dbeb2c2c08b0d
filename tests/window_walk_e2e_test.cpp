// A player's walk in the real window: title, level select, a game, Esc, title again.
// Keys go in through XTEST, as a keyboard would type them; the screen is read back.
#include <gtest/gtest.h>

#include "window_walk.h"

namespace marule {
namespace {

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

}  // namespace
}  // namespace marule
