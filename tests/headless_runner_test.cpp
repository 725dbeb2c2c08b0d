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
           "--keys /nonexistent/keys"}) {
    std::string err;
    EXPECT_EQ(test::RunProgram(Runner() + " " + args, &err), 2) << args;
    EXPECT_NE(err.find("usage"), std::string::npos) << args << ": " << err;
  }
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

}  // namespace
}  // namespace marule
