// The sound side's lines on standard error: each said once, the libraries' bounded, and
// nothing in them that can steer the terminal.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fluidsynth.h>

#include <string>

#include "platform/sdl/sound_log.h"
#include "test_support.h"

namespace marule {
namespace {

TEST(SoundLog, SaysEachThingOnceAndBoundsEverySource) {
  testing::internal::CaptureStderr();
  {
    SoundLog log;
    for (int i = 0; i < 100; ++i) log.Once("same", "the same trouble");
    for (int i = 0; i < 1000; ++i) log.Once("file " + std::to_string(i), "trouble");
    for (int i = 0; i < 10000; ++i) {
      fluid_log(FLUID_WARN, "warning %d", i);
      SDL_Log("note %d", i);
    }
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(test::Occurrences(said, "marule: the same trouble\n"), 1u);
  EXPECT_EQ(test::Occurrences(said, "marule: trouble\n"), SoundLog::kOwnLines - 1u);
  EXPECT_EQ(test::Occurrences(said, "marule: more trouble with the sound files; not shown\n"), 1u);
  EXPECT_EQ(test::Occurrences(said, "marule: FluidSynth: warning ") +
                test::Occurrences(said, "marule: SDL: note "),
            size_t{SoundLog::kLibraryLines});
  EXPECT_EQ(test::Occurrences(said, "marule: more messages from the sound libraries; not shown\n"),
            1u);
  EXPECT_EQ(test::Occurrences(said, "\n"), SoundLog::kOwnLines + SoundLog::kLibraryLines + 2u)
      << said;
}

TEST(SoundLog, QuotesWhatCouldSteerTheTerminal) {
  EXPECT_EQ(Quoted("snd/se\x1b]0;owned\x07.wav"), "'snd/se\\x1B]0;owned\\x07.wav'");
  EXPECT_EQ(Quoted("\xe3\x81\x82\n"), "'\\xE3\\x81\\x82\\x0A'");
  testing::internal::CaptureStderr();
  {
    SoundLog log;
    fluid_log(FLUID_ERR, "sample '%s'", "\x1b[2J");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "marule: FluidSynth: sample '\\x1B[2J'\n");
}

// While a font loads, FluidSynth's complaints are kept for our own line, and once the log
// is gone the libraries print as they did before it.
TEST(SoundLog, KeepsTheFirstErrorWhileQuietAndHandsTheLibrariesBack) {
  testing::internal::CaptureStderr();
  {
    SoundLog log;
    const SoundLog::Quiet quiet(log);
    EXPECT_EQ(quiet.FirstError("nothing said"), "nothing said");
    fluid_log(FLUID_WARN, "a warning");
    fluid_log(FLUID_ERR, "Not a SoundFont file");
    fluid_log(FLUID_ERR, "Failed to load");
    EXPECT_EQ(quiet.FirstError("nothing said"), "Not a SoundFont file");
  }
  fluid_log(FLUID_WARN, "back to its own");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fluidsynth: warning: back to its own\n");
}

}  // namespace
}  // namespace marule
