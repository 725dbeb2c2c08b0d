// The Windows game (marule.exe) in a real X server under Wine, looked at from outside as a
// player would: its title at rest pixel for pixel as the headless game draws it, in the
// language of the user's Windows display languages (which Wine takes from the locale),
// walked into a match by keys, ended by its close box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "window_walk.h"
#include "wine.h"
#include "x11_support.h"

namespace marule {
namespace {

// The title once its curtain is open, as the headless game shows it in `language`.
Surface TitleAtRest(Language language) {
  HeadlessConfig config;
  config.closeAfterFrames = 90;
  RecordingMediaDevice media;
  HeadlessPlatform platform(config, media);
  FontText text;
  GameWindow headless(platform, test::BuildDir(), text, language);
  headless.Run();
  return platform.shown();
}

struct WindowsLanguage {
  std::string locale;  // Wine's locale, from which it answers for the display languages
  Language language;
};

void PrintTo(const WindowsLanguage& c, std::ostream* out) {
  *out << c.locale;
}

class WindowsWindow : public testing::TestWithParam<WindowsLanguage> {};

TEST_P(WindowsWindow, ShowsTheTitleAtRestWalksIntoAMatchAndCloses) {
  if (const std::string missing = test::WineMissing(); !missing.empty()) GTEST_SKIP() << missing;
  if (test::WindowsBuild().empty()) GTEST_SKIP() << "this build was not given the Windows build";
  const auto exe = test::WindowsBuild() / "marule.exe";
  ASSERT_TRUE(std::filesystem::exists(exe)) << exe << " is missing: make windows builds it";

  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const test::WineDesktop wine(x.name());
  std::vector<std::string> env = wine.variables();
  env.push_back("LC_ALL=" + GetParam().locale);
  env.push_back("SDL_AUDIODRIVER=dummy");
  test::Child game({"/usr/bin/env", "wine", exe.string()}, env);
  ASSERT_GT(game.pid(), 0);
  const auto window = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(window) << "no window named marule appeared";
  EXPECT_EQ(window->width, 480);
  EXPECT_EQ(window->height, 360);

  test::WindowView view(x.display(), window->id);
  const Surface title = TitleAtRest(GetParam().language);
  ASSERT_TRUE(view.WaitForPicture(title))
      << "no title at rest in " << GetParam().locale << ": " << view.DifferenceFrom(title);
  if (GetParam().language == Language::Japanese) {
    ASSERT_NO_FATAL_FAILURE(test::WalkIntoAnEasyGame(x.display(), view));
  }

  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code) << "the game did not end after the close request";
  EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowsWindow,
                         testing::Values(WindowsLanguage{"ja_JP.UTF-8", Language::Japanese},
                                         WindowsLanguage{"en_US.UTF-8", Language::English}),
                         [](const auto& run) { return run.index ? "English" : "Japanese"; });

}  // namespace
}  // namespace marule
