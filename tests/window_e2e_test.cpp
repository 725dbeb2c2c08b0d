// The real program in a real X server, looked at from outside as a player would.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "test_support.h"
#include "x11_support.h"

namespace marule {
namespace {

TEST(RealWindow, OpensAtItsSizeShowsTheCurtainAndClosesCleanly) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy"});
  ASSERT_GT(game.pid(), 0);

  const auto window = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(window) << "no window named marule appeared";
  EXPECT_EQ(window->width, 480);
  EXPECT_EQ(window->height, 360);

  // The curtain's shaded edges: blue-tinted odd columns on the left, red on the right.
  // They stay when the curtain opens: the title is drawn between them.
  const int rows[] = {60, 200, 359};
  auto showsEdges = [&](const Surface& shot) {
    for (int y : rows) {
      if (shot.At(0, y) != RGB(130, 130, 130) || shot.At(1, y) != RGB(126, 126, 136) ||
          shot.At(479, y) != RGB(136, 126, 126))
        return false;
    }
    return true;
  };
  test::WindowView view(x.display(), window->id);
  EXPECT_TRUE(view.WaitFor(showsEdges)) << "waited for the curtain's edges";
  for (int y : rows) {
    EXPECT_EQ(view.last().At(0, y), RGB(130, 130, 130)) << y;
    EXPECT_EQ(view.last().At(1, y), RGB(126, 126, 136)) << y;
    EXPECT_EQ(view.last().At(479, y), RGB(136, 126, 126)) << y;
  }

  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code) << "the game did not end after the close request";
  EXPECT_EQ(*code, 0);
}

TEST(RealWindow, SigtermAndSigintEndTheGameAsACloseRequestDoes) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  for (int signal : {SIGTERM, SIGINT}) {
    test::Child game({(test::BuildDir() / "marule").string()},
                     {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(test::WaitForWindow(x.display(), "marule"));
    kill(game.pid(), signal);
    const auto code = game.Wait(test::kWaitMs);
    ASSERT_TRUE(code) << "the game did not end on signal " << signal;
    EXPECT_EQ(*code, 0) << signal;
    // The next game's window is told apart from this one's by this one having gone.
    ASSERT_TRUE(test::WaitForNoWindow(x.display())) << "the window outlived its game";
  }
}

// A game stopped at its error box (here: a lone copy of the program, started where there is
// no data either) still ends on SIGTERM or SIGINT, as a logout or Ctrl+C expects. The
// signal goes to its process group, as Ctrl+C sends it: SDL shows the box from a process
// of its own, which a signal to the game alone would leave on the screen.
TEST(RealWindow, SigtermAndSigintEndTheGameWhileItsErrorBoxWaits) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::TempDir lone;
  const auto program = lone.path() / "marule";
  std::filesystem::copy_file(test::BuildDir() / "marule", program);
  for (int signal : {SIGTERM, SIGINT}) {
    test::Child game({"/bin/sh", "-c", "cd '" + lone.path().string() + "' && exec ./marule"},
                     {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy"}, true);
    ASSERT_NE(test::WaitForAnyWindow(x.display()), 0u) << "no error box appeared";
    game.Signal(signal);
    const auto code = game.Wait(test::kWaitMs);
    ASSERT_TRUE(code) << "the error box outlived signal " << signal;
    EXPECT_EQ(*code, 128 + signal);
    ASSERT_TRUE(test::WaitForNoWindow(x.display())) << "the box outlived its game";
  }
}

// The real game reads the locale as gettext does: under an English one its title at rest
// is the headless game's English title, pixel for pixel.
TEST(RealWindow, SpeaksEnglishUnderAnEnglishLocale) {
  HeadlessConfig config;
  config.closeAfterFrames = 120;  // the curtain is open, nothing moves any more
  RecordingMediaDevice media;
  HeadlessPlatform platform(config, media);
  FontText text;
  GameWindow headless(platform, test::BuildDir(), text, Language::English);
  ASSERT_EQ(headless.Run(), 0);
  const Surface& want = platform.shown();

  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy", "LANG=en_US.UTF-8"});
  const auto window = test::WaitForWindow(x.display(), "marule", 10000);
  ASSERT_TRUE(window);
  int differing = -1;
  for (int waited = 0; differing != 0 && waited < 8000; waited += 50) {
    const Surface shot = test::Capture(x.display(), window->id, 480, 360);
    differing = 0;
    for (int y = 0; y < 360; ++y)
      for (int px = 0; px < 480; ++px) differing += shot.At(px, y) != want.At(px, y);
    if (differing) test::SleepMs(50);
  }
  EXPECT_EQ(differing, 0) << "pixels unlike the English title at rest";
  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(10000);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

TEST(RealWindow, WithoutADisplayTheGameSaysSoAndEnds) {
  std::string err;
  const int code = test::RunProgram(
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 20 " +
          (test::BuildDir() / "marule").string(),
      &err);
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
}

}  // namespace
}  // namespace marule
