// Key strokes as a player types them, through the headless runner: what the sound log
// says happened.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "test_support.h"

namespace marule {
namespace {

bool LogHas(const std::filesystem::path& log, const std::string& line) {
  std::ifstream in(log);
  for (std::string l; std::getline(in, l);)
    if (l == line) return true;
  return false;
}

// Z confirms the title and the level; the first Z tap of the match (frame 150) falls on a
// frame where KeyDelay, still counting down from the level's confirm, is odd: it is
// recorded, not carried out. The Z at "SET!!" (frame 340) must still set a piece, as it
// does when that tap never happened.
TEST(KeyStrokes, ATapThatWasNotCarriedOutLeavesTheNextPressWorking) {
  const std::string common = "20 Z press\n40 Z press\n93 Right press\n95 Down press\n";
  const struct {
    const char* name;
    std::string keys;
  } cases[] = {{"with the early tap", common + "150 Z press\n340 Z press\n"},
               {"without it", common + "340 Z press\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.Write("keys", c.keys);
    const auto log = dir.path() / "sounds";
    std::string err;
    ASSERT_EQ(test::RunProgram((test::BuildDir() / "marule-headless").string() +
                                   " --seed 5 --frames 400 --keys " +
                                   (dir.path() / "keys").string() + " --sound-log " + log.string(),
                               &err),
              0)
        << err;
    ASSERT_TRUE(LogHas(log, "340 play Crs notify from 0")) << "the round's \"SET!!\" moved";
    EXPECT_TRUE(LogHas(log, "340 play SetO notify from 0"));
  }
}

}  // namespace
}  // namespace marule
