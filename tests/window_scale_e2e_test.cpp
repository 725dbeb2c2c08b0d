// The real program in a window the player resizes: the picture scales by whole steps,
// and no size, however odd, stops the game.
#include <gtest/gtest.h>

#include <string>

#include "window_walk.h"

namespace marule {
namespace {

TEST(RealWindow, ResizedItShowsThePictureAtAWholeScaleAndKeepsRunning) {
  test::XServer server("1920x1200x24");
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + server.name(), "SDL_AUDIODRIVER=dummy"});
  Display* d = server.display();
  const auto window = test::WaitForWindow(d, "marule");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->width, 480);
  EXPECT_EQ(window->height, 360);
  test::ResizeWindow(d, window->id, 480, 360);  // to the screen's corner

  // The menu once the curtain has opened; it stands still from then on.
  test::WindowView view(d, window->id);
  const Surface menu = test::TitleAtRest();
  ASSERT_TRUE(view.WaitForPicture(menu)) << "no main menu: " << view.DifferenceFrom(menu);

  // Waits until the window, at its new size, shows the menu as it should, and says what
  // it showed last otherwise.
  auto showsMenuAt = [&](int w, int h) {
    std::string wrong;
    test::WaitUntil([&] {
      wrong = test::ScaledMismatches(test::CaptureVisible(d, window->id), w, h, menu);
      return wrong.empty();
    });
    return wrong;
  };
  // 1000 x 800 holds the picture twice over: 960 x 720, 20 and 40 pixels of black on
  // each side.
  test::ResizeWindow(d, window->id, 1000, 800);
  EXPECT_EQ(showsMenuAt(1000, 800), "") << "the picture shown at scale 2";

  // Sizes no window manager would allow; the game goes on through them, showing what of
  // the picture lands on the screen.
  for (auto [w, h] : {std::pair{1, 1}, {5000, 4000}, {3, 9000}, {480, 360}}) {
    test::ResizeWindow(d, window->id, w, h);
    const std::string wrong = showsMenuAt(w, h);
    ASSERT_FALSE(game.Wait(0)) << "the game ended at " << w << " x " << h;
    EXPECT_EQ(wrong, "") << w << " x " << h;
  }
  EXPECT_TRUE(view.WaitForPicture(menu)) << "back at 480 x 360: " << view.DifferenceFrom(menu);

  test::RequestClose(d, window->id);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace marule
