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
  // Wine's LC_ALL, from which it answers for the display languages. Only a locale the
  // machine has lets Wine read file names as UTF-8: C.UTF-8 (English to Wine) is the one
  // for a folder with a Japanese name.
  std::string locale;
  Language language;
  // The game copied, data and all, into a folder of this name first (empty: as built).
  std::string folder;
};

void PrintTo(const WindowsLanguage& c, std::ostream* out) {
  *out << c.locale;
}

class WindowsWindow : public testing::TestWithParam<WindowsLanguage> {};

TEST_P(WindowsWindow, ShowsTheTitleAtRestWalksIntoAMatchAndCloses) {
  if (const std::string missing = test::WineMissing(); !missing.empty()) GTEST_SKIP() << missing;
  if (test::WindowsBuild().empty()) GTEST_SKIP() << "this build was not given the Windows build";
  auto exe = test::WindowsBuild() / "marule.exe";
  ASSERT_TRUE(std::filesystem::exists(exe)) << exe << " is missing: make windows builds it";
  test::TempDir copy;
  if (!GetParam().folder.empty()) {
    const auto folder = copy.path() / GetParam().folder;
    std::filesystem::create_directories(folder / "snd");
    for (const char* file : {"marule.exe", "chara.bmp", "text.bake"})
      std::filesystem::copy_file(test::WindowsBuild() / file, folder / file);
    std::filesystem::copy(test::WindowsBuild() / "snd", folder / "snd");
    exe = folder / "marule.exe";
  }

  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const test::WineDesktop wine(x.name(), GetParam().locale);
  std::vector<std::string> env = wine.variables();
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
      << "no title at rest under " << GetParam().locale << ": " << view.DifferenceFrom(title);
  if (GetParam().language == Language::Japanese) {
    ASSERT_NO_FATAL_FAILURE(test::WalkIntoAnEasyGame(x.display(), view));
  }

  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code) << "the game did not end after the close request";
  EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WindowsWindow,
    testing::Values(WindowsLanguage{"ja_JP.UTF-8", Language::Japanese, ""},
                    WindowsLanguage{"en_US.UTF-8", Language::English, ""},
                    // Its data found beside it in a Japanese folder.
                    WindowsLanguage{"C.UTF-8", Language::English, "マルール 遊び場"}),
    [](const auto& run) {
      return std::string(run.param.language == Language::English ? "English" : "Japanese") +
             (run.param.folder.empty() ? "" : "InAJapaneseFolder");
    });

// The game's sound through Wine's own path (WASAPI, then ALSA), here an ALSA device that
// writes what it is given into a file, named in the player's own ~/.asoundrc: from the
// title into a match, something is heard, and every sound file, the tune's recording
// among them, plays (none is named on standard error as one that cannot).
TEST(WindowsSound, TheGameIsHeardThroughWinesAudio) {
  if (const std::string missing = test::WineMissing(); !missing.empty()) GTEST_SKIP() << missing;
  if (test::WindowsBuild().empty()) GTEST_SKIP() << "this build was not given the Windows build";
  test::TempDir home;
  const auto heard = home.path() / "heard.raw";
  home.Write(".asoundrc", "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" +
                              heard.string() + "\"\n  format \"raw\"\n}\n");
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const test::WineDesktop wine(x.name(), "ja_JP.UTF-8");
  std::vector<std::string> env = wine.variables();
  env.push_back("HOME=" + home.path().string());
  const auto err = home.path() / "stderr";
  test::Child game({"/bin/sh", "-c",
                    "exec wine " + test::Quoted(test::WindowsBuild() / "marule.exe") + " 2>" +
                        test::Quoted(err)},
                   env);
  const auto window = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(window) << "no window named marule appeared";
  test::WindowView view(x.display(), window->id);
  ASSERT_NO_FATAL_FAILURE(test::WalkIntoAnEasyGame(x.display(), view));
  EXPECT_TRUE(test::WaitUntil([&] {
    const std::string bytes = test::ReadText(heard);
    return bytes.find_first_not_of('\0') != std::string::npos;
  })) << "waited for a sound in "
      << heard << " (" << (std::filesystem::exists(heard) ? "only silence" : "no such file") << ")";
  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code) << "the game did not end after the close request";
  EXPECT_EQ(*code, 0);
  const std::string said = test::ReadText(err);
  EXPECT_EQ(said.find("cannot play"), std::string::npos) << said;
  EXPECT_EQ(said.find("no sound device"), std::string::npos) << said;
}

// The session's end (logging off, shutting down: Windows asks every program with a window
// to end the same way for both) ends the game; here through Wine's own end of a session.
TEST(WindowsSession, TheSessionsEndEndsTheGame) {
  if (const std::string missing = test::WineMissing(); !missing.empty()) GTEST_SKIP() << missing;
  if (test::WindowsBuild().empty()) GTEST_SKIP() << "this build was not given the Windows build";
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const test::WineDesktop wine(x.name(), "ja_JP.UTF-8");
  std::vector<std::string> env = wine.variables();
  env.push_back("SDL_AUDIODRIVER=dummy");
  std::string endSession = "env";
  for (const std::string& v : wine.variables()) endSession += " " + test::Quoted(v);
  endSession += " wineboot --end-session </dev/null >/dev/null";
  const Surface title = TitleAtRest(Language::Japanese);
  test::Child game({"/usr/bin/env", "wine", (test::WindowsBuild() / "marule.exe").string()}, env);
  const auto window = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(window) << "no window named marule appeared";
  test::WindowView view(x.display(), window->id);
  ASSERT_TRUE(view.WaitForPicture(title)) << "no title at rest: " << view.DifferenceFrom(title);
  std::string err;
  EXPECT_EQ(test::RunProgram(endSession, &err), 0) << err;
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code) << "the game did not end with the session";
  EXPECT_EQ(*code, 0);
  ASSERT_TRUE(test::WaitForNoWindow(x.display())) << "the window outlived its game";
}

// Started without its data, the game says why in the error box Windows shows, and ends
// with 1 once the box is closed.
TEST(WindowsErrorBox, AGameWithoutItsDataSaysWhyInABox) {
  if (const std::string missing = test::WineMissing(); !missing.empty()) GTEST_SKIP() << missing;
  if (test::WindowsBuild().empty()) GTEST_SKIP() << "this build was not given the Windows build";
  test::TempDir lone;
  std::filesystem::copy_file(test::WindowsBuild() / "marule.exe", lone.path() / "marule.exe");
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const test::WineDesktop wine(x.name(), "C.UTF-8");
  std::vector<std::string> env = wine.variables();
  env.push_back("SDL_AUDIODRIVER=dummy");
  test::Child game({"/usr/bin/env", "wine", (lone.path() / "marule.exe").string()}, env);
  const auto box = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(box) << "no error box named marule appeared";
  test::RequestClose(x.display(), box->id);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code) << "the game did not end once its error box was closed";
  EXPECT_EQ(*code, 1);
}

struct ConsoleCase {
  std::string args;
  int code;
  std::string out, err;  // a part of what reaches standard output and standard error
};

// A program with a window still answers --help and --version where they were asked.
TEST(WindowsConsole, HelpAndVersionReachTheStandardOutput) {
  if (const std::string missing = test::WineMissing(); !missing.empty()) GTEST_SKIP() << missing;
  if (test::WindowsBuild().empty()) GTEST_SKIP() << "this build was not given the Windows build";
  const ConsoleCase cases[] = {
      {"--version", 0, "marule " MARULE_VERSION, ""},
      {"--help", 0, "Data folder: Z:\\", ""},
      {"--nonsense", 2, "", "marule: unrecognised argument '--nonsense'"},
  };
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.args);
    test::TempDir dir;
    std::string err;
    const int code =
        test::RunProgram(test::WineCommand() + test::Quoted(test::WindowsBuild() / "marule.exe") +
                             " " + c.args + " >" + test::Quoted(dir.path() / "out"),
                         &err);
    const std::string out = test::ReadText(dir.path() / "out");
    EXPECT_EQ(code, c.code) << out << err;
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace marule
