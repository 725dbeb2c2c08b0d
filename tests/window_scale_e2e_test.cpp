// The real program in a window the player resizes: the picture scales by whole steps,
// and no size, however odd, stops the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_support.h"
#include "x11_support.h"

namespace marule {
namespace {

// The bar under the main menu's second row ("ゲーム開始").
bool ShowsMainMenu(const Surface& s) {
  return s.At(200, 220) == RGB(180, 180, 180);
}

bool Same(const Surface& a, const Surface& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.data(), a.data() + a.width() * a.height(), b.data());
}

TEST(RealWindow, ResizedItShowsThePictureAtAWholeScaleAndKeepsRunning) {
  test::XServer server("1920x1200x24");
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + server.name(), "SDL_AUDIODRIVER=dummy"});
  const auto window = test::WaitForWindow(server.display(), "marule", 10000);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->width, 480);
  EXPECT_EQ(window->height, 360);
  test::ResizeWindow(server.display(), window->id, 480, 360);  // to the screen's corner

  // The menu once the curtain has opened: two captures a while apart agree.
  auto shot = [&] { return test::Capture(server.display(), window->id, 480, 360); };
  Surface menu = shot(), before;
  for (int waited = 0; waited < 10000; waited += 300) {
    if (ShowsMainMenu(menu) && Same(menu, before)) break;
    before = menu;
    test::SleepMs(300);
    menu = shot();
  }
  ASSERT_TRUE(ShowsMainMenu(menu)) << "no main menu";

  // 1000 x 800 holds the picture twice over: 960 x 720, 20 and 40 pixels of black on
  // each side. The menu stands still, so the picture is the one just captured.
  test::ResizeWindow(server.display(), window->id, 1000, 800);
  auto wrongPixels = [&] {
    const Surface big = test::Capture(server.display(), window->id, 1000, 800);
    int wrong = 0;
    for (int y = 0; y < 800; ++y) {
      for (int x = 0; x < 1000; ++x) {
        const int px = (x - 20) / 2, py = (y - 40) / 2;
        const bool inside = x >= 20 && y >= 40 && px < 480 && py < 360;
        if (big.At(x, y) != (inside ? menu.At(px, py) : RGB(0, 0, 0))) ++wrong;
      }
    }
    return wrong;
  };
  for (int waited = 0; waited < 5000 && wrongPixels() != 0; waited += 100) test::SleepMs(100);
  EXPECT_EQ(wrongPixels(), 0) << "pixels off the picture shown at scale 2";

  // Sizes no window manager would allow; the game goes on through them.
  for (auto [w, h] : {std::pair{1, 1}, {5000, 4000}, {3, 9000}, {480, 360}}) {
    test::ResizeWindow(server.display(), window->id, w, h);
    ASSERT_FALSE(game.Wait(300)) << "the game ended at " << w << " x " << h;
  }
  for (int waited = 0; waited < 5000 && !Same(shot(), menu); waited += 100) test::SleepMs(100);
  EXPECT_TRUE(Same(shot(), menu)) << "back at 480 x 360";

  test::RequestClose(server.display(), window->id);
  const auto code = game.Wait(10000);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace marule
