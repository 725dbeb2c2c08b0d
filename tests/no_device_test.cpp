// Machines without the devices a game expects: no audio device means a silent game that
// runs; no display means one clear message and exit code 1.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "draw/ttf/font_glyphs.h"
#include "platform/headless/recording_media.h"
#include "platform/sdl/sdl_media.h"
#include "test_support.h"
#include "window_walk.h"

namespace marule {
namespace {

// SDL has no driver by that name, as on a machine without a sound card: the mixer
// cannot open. SDL's dummy driver opens and throws every sample away.
const char* const kSilentDrivers[] = {"no-such-driver", "dummy"};

TEST(NoAudioDevice, TheGamePlaysAMatchSilently) {
  for (const char* driver : kSilentDrivers) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    {
      SdlMediaDevice device(test::BuildDir());
      RecordingMediaDevice media(&device);
      HeadlessConfig config;
      config.events = {{2, Key::Z, KeyEventKind::Press}, {4, Key::Z, KeyEventKind::Press}};
      config.closeAfterFrames = 700;
      HeadlessPlatform platform(config, media);
      FontText text;
      GameWindow window(platform, test::BuildDir(), text);
      EXPECT_EQ(window.Run(), 0);
      platform.Finish();
      EXPECT_EQ(window.loop(), LoopKind::Match);
      EXPECT_GT(media.Count("play Crs notify from 0"), 0) << "the rounds ran";
      if (!device.HasAudio()) {
        for (int i = 0; i < kAliasCount; ++i) EXPECT_FALSE(device.IsLoaded(i));
      }
    }
    unsetenv("SDL_AUDIODRIVER");
  }
}

TEST(NoAudioDevice, TheRealGameOpensItsWindowAndPlaysWithoutSound) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::Child game({(test::BuildDir() / "marule").string()},
                   {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=no-such-driver"});
  const auto window = test::WaitForWindow(x.display(), "marule");
  ASSERT_TRUE(window) << "no window without an audio device";
  test::WindowView view(x.display(), window->id);
  ASSERT_NO_FATAL_FAILURE(test::WalkIntoAnEasyGame(x.display(), view));
  test::RequestClose(x.display(), window->id);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

bool MachineHasSoundCard() {
  int card = -1;
  return snd_card_next(&card) == 0 && card >= 0;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

constexpr const char* kWithoutSound = "the game plays without sound";

// What the terminal shows of a start without a sound card, with SDL's own choice of
// audio driver: one line of ours, none of ALSA's or libwayland's.
TEST(NoAudioDevice, TheTerminalShowsOneLineOfOursAndNoLibraryNoise) {
  if (MachineHasSoundCard()) GTEST_SKIP() << "this machine has a sound card";
  test::TempDir dir;
  const auto err = dir.path() / "stderr";
  const std::string game = (test::BuildDir() / "marule").string();
  {
    test::XServer x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    test::Child child(
        {"/bin/sh", "-c", "exec env -u SDL_AUDIODRIVER '" + game + "' 2>'" + err.string() + "'"},
        {"DISPLAY=" + x.name()});
    const auto window = test::WaitForWindow(x.display(), "marule");
    ASSERT_TRUE(window);
    test::RequestClose(x.display(), window->id);
    ASSERT_EQ(child.Wait(test::kWaitMs), 0);
  }
  std::ifstream in(err);
  const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto lines = LinesOf(shown);
  ASSERT_EQ(lines.size(), 1u) << shown;
  EXPECT_EQ(lines[0].rfind("marule: ", 0), 0u) << shown;
  EXPECT_NE(lines[0].find(kWithoutSound), std::string::npos) << shown;

  // No display either, nor a runtime folder for Wayland: the window's error in full
  // after our sound line, and nothing else.
  std::string noDisplay;
  EXPECT_EQ(test::RunProgram("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "
                             "-u SDL_VIDEODRIVER -u SDL_AUDIODRIVER timeout 20 " +
                                 game,
                             &noDisplay),
            1);
  const auto noDisplayLines = LinesOf(noDisplay);
  ASSERT_EQ(noDisplayLines.size(), 2u) << noDisplay;
  EXPECT_NE(noDisplayLines[0].find(kWithoutSound), std::string::npos) << noDisplay;
  EXPECT_EQ(noDisplayLines[1],
            "marule: cannot open the window: no display to open it on: neither DISPLAY nor "
            "WAYLAND_DISPLAY is set");
}

// ALSA is quiet only while the mixer looks for a device: what it reports afterwards
// reaches the terminal as ALSA prints it.
TEST(NoAudioDevice, AlsaReportsInFullOnceTheSearchIsOver) {
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = chosen ? chosen : "";
  unsetenv("SDL_AUDIODRIVER");
  ::testing::internal::CaptureStderr();
  {
    SdlMediaDevice device(test::BuildDir());
    snd_pcm_t* pcm = nullptr;
    EXPECT_LT(snd_pcm_open(&pcm, "marule-no-such-device", SND_PCM_STREAM_PLAYBACK, 0), 0);
  }
  const std::string shown = ::testing::internal::GetCapturedStderr();
  if (chosen) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  EXPECT_NE(shown.find("ALSA lib "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Unknown PCM marule-no-such-device"), std::string::npos) << shown;
  if (!MachineHasSoundCard()) {
    const auto lines = LinesOf(shown);
    ASSERT_EQ(lines.size(), 2u) << shown;
    EXPECT_NE(lines[0].find(kWithoutSound), std::string::npos) << shown;
  }
}

// Without DISPLAY at all is covered with the real window's own tests; these are the other
// ways a display can be missing.
TEST(NoDisplay, ADisplayNobodyServesOrAnUnusableDriverEndsWithAMessage) {
  const char* const envs[] = {
      "DISPLAY=:987",                    // set, but no X server answers there
      "-u DISPLAY SDL_VIDEODRIVER=x11",  // the X11 driver asked for, no display
      "-u DISPLAY SDL_VIDEODRIVER=no-such-driver",
  };
  for (const char* env : envs) {
    std::string err;
    const int code = test::RunProgram("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                          std::string(env) + " SDL_AUDIODRIVER=dummy timeout 20 " +
                                          (test::BuildDir() / "marule").string(),
                                      &err);
    EXPECT_EQ(code, 1) << env;
    EXPECT_NE(err.find("marule: cannot open the window"), std::string::npos) << env << ": " << err;
  }
}

}  // namespace
}  // namespace marule
