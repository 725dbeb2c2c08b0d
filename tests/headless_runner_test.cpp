#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_support.h"

namespace marule {
namespace {

std::string Runner() {
  return (test::BuildDir() / "marule-headless").string();
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HeadlessRunner, BadArgumentsGiveUsageAndExitCodeTwo) {
  test::TempDir dir;
  dir.Write("keys", "5 Q down\n");
  dir.Write("keys2", "5 Z sideways\n");
  for (const std::string& args : std::vector<std::string>{
           "--frames", "--frames x", "--bogus 1", "--lag 5", "--capture 3", "--clock -1",
           "--keys " + (dir.path() / "keys").string(), "--keys " + (dir.path() / "keys2").string(),
           "--keys /nonexistent/keys", "--lang fr", "--lang"}) {
    std::string err;
    EXPECT_EQ(test::RunProgram(Runner() + " " + args, &err), 2) << args;
    EXPECT_NE(err.find("usage"), std::string::npos) << args << ": " << err;
  }
}

// The runner speaks as the game does: the locale's language, unless --lang names one.
TEST(HeadlessRunner, SpeaksTheLocalesLanguageOrTheOneNamed) {
  test::TempDir dir;
  auto title = [&](const std::string& env, const std::string& args) {
    const auto hashes = dir.path() / "hashes";
    std::string err;
    EXPECT_EQ(test::RunProgram("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES " + env + " " + Runner() +
                                   " --frames 90 --hashes 90:" + test::Quoted(hashes) + " " + args,
                               &err),
              0)
        << err;
    const auto lines = Lines(hashes);
    return lines.empty() ? std::string("(no picture)") : lines.back();
  };
  const std::string japanese = title("LANG=C", "");
  const std::string english = title("LANG=en_US.UTF-8", "");
  EXPECT_NE(japanese, english);
  EXPECT_EQ(title("LANG=ja_JP.UTF-8", ""), japanese);
  EXPECT_EQ(title("LANG=en_US.UTF-8", "--lang ja"), japanese);
  EXPECT_EQ(title("LANG=C LANGUAGE=en", ""), japanese);
  EXPECT_EQ(title("LANG=ja_JP.UTF-8 LANGUAGE=en", ""), english);
  EXPECT_EQ(title("LANG=de_DE.UTF-8", ""), english);
  EXPECT_EQ(title("LANG=C", "--lang en"), english);
}

TEST(HeadlessRunner, LogsSoundsTracesFramesAndCaptures) {
  test::TempDir dir;
  const auto sounds = dir.path() / "sounds", trace = dir.path() / "trace",
             png = dir.path() / "f2.png";
  std::string err;
  ASSERT_EQ(test::RunProgram(Runner() + " --frames 3 --sound-log " + sounds.string() + " --trace " +
                                 trace.string() + " --capture 2:" + png.string(),
                             &err),
            0)
      << err;
  const auto log = Lines(sounds);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "0 close BGM");  // start-up, before the first frame wait
  EXPECT_EQ(log.back(), "4 close BGM");   // unload, in the wait after the third frame
  const auto lines = Lines(trace);
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind("{\"frame\":" + std::to_string(i + 1) + ",", 0), 0u) << lines[i];
  EXPECT_NE(lines[3].find("\"QuitRequested\":1"), std::string::npos);
  EXPECT_TRUE(std::filesystem::file_size(png) > 0);
}

TEST(HeadlessRunner, TheSameArgumentsGiveTheSameRun) {
  test::TempDir dir;
  std::string traces[2], err;
  for (int i = 0; i < 2; ++i) {
    const auto file = dir.path() / ("t" + std::to_string(i));
    ASSERT_EQ(test::RunProgram(Runner() + " --frames 40 --seed 7 --trace " + file.string(), &err),
              0);
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    traces[i] = all.str();
  }
  EXPECT_EQ(traces[0], traces[1]);
}

// The numbers of a trace field: a list's elements, or a plain number as one element;
// empty when the line lacks the field.
std::vector<long> Values(const std::string& line, const std::string& name) {
  std::vector<long> values;
  size_t pos = line.find("\"" + name + "\":");
  if (pos == std::string::npos) return values;
  pos += name.size() + 3;
  const bool list = line[pos] == '[';
  if (list) ++pos;
  for (;;) {
    size_t used = 0;
    values.push_back(std::stol(line.substr(pos), &used));
    pos += used;
    if (!list || line[pos] != ',') break;
    ++pos;
  }
  return values;
}

// A Z on a fresh X (the computer sets cell 0, under the blue cursor, at frame 359) and a
// run long enough for the first pieces to vanish: the trace shows the cell effects, the
// block shake, the planning weights, the scratch words and the match start time.
TEST(HeadlessRunner, TraceShowsTheCellEffectsWeightsScratchAndMatchStart) {
  test::TempDir dir;
  dir.Write("keys", "20 Z press\n40 Z press\n362 Z press\n");
  const auto sounds = dir.path() / "sounds", trace = dir.path() / "trace";
  std::string err;
  ASSERT_EQ(test::RunProgram(Runner() + " --seed 5 --frames 3300 --keys " +
                                 (dir.path() / "keys").string() + " --sound-log " +
                                 sounds.string() + " --trace " + trace.string(),
                             &err),
            0)
      << err;
  long blockFrame = 0, vanishFrame = 0;
  for (const auto& entry : Lines(sounds)) {
    if (entry.find("play Block ") != std::string::npos) blockFrame = std::stol(entry);
    if (entry.find("play Vanish ") != std::string::npos && !vanishFrame)
      vanishFrame = std::stol(entry);
  }
  ASSERT_NE(blockFrame, 0) << "the Z met no fresh X";
  ASSERT_NE(vanishFrame, 0) << "no piece vanished";

  const auto lines = Lines(trace);
  ASSERT_GT(static_cast<long>(lines.size()), vanishFrame);
  bool sawMatchStart = false, sawComputerSet = false, sawWeight = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE(line.substr(0, 40));
    for (const char* board : {"Weight", "EffectLength", "EffectPlayer", "BlockFlash"})
      ASSERT_EQ(Values(line, board).size(), 9u) << board;
    ASSERT_EQ(Values(line, "Scratch").size(), 2u);
    ASSERT_EQ(Values(line, "MatchStartTime").size(), 1u);
    if (line.find("\"loop\":\"match\"") == std::string::npos || i == 0) continue;
    const std::string& before = lines[i - 1];
    const long frame = Values(line, "frame")[0];

    // Read from the clock at the match start: after the frame before, by this frame.
    if (before.find("\"loop\":\"match\"") == std::string::npos) {
      const long start = Values(line, "MatchStartTime")[0];
      EXPECT_GE(start, Values(before, "clock")[0]);
      EXPECT_LE(start, Values(line, "clock")[0]);
      sawMatchStart = true;
    }
    const auto owner = Values(line, "Owner"), ownerBefore = Values(before, "Owner");
    for (size_t n = 0; n < 9 && !sawComputerSet; ++n) {
      if (owner[n] != 2 || ownerBefore[n] == 2) continue;
      EXPECT_EQ(Values(line, "EffectLength")[n], 20);
      EXPECT_EQ(Values(line, "EffectPlayer")[n], 1);
      sawComputerSet = true;
    }
    for (long w : Values(line, "Weight")) sawWeight = sawWeight || w != 0;
    if (frame == blockFrame || frame == blockFrame + 1) {
      const long cursor = Values(line, "CursorCell")[0];
      EXPECT_EQ(Values(line, "BlockFlash")[static_cast<size_t>(cursor)],
                frame == blockFrame ? 18 : 17);
    }
    // The round start that plays Vanish marks it in the first scratch word.
    if (frame == vanishFrame) {
      EXPECT_EQ(Values(line, "Scratch")[0], 1);
    }
  }
  EXPECT_TRUE(sawMatchStart);
  EXPECT_TRUE(sawComputerSet);
  EXPECT_TRUE(sawWeight) << "the computer's planning leaves weights on the board";
}

}  // namespace
}  // namespace marule
