// What a user meets before the game starts: the Makefile's output and the game's own
// command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

using test::Quoted;
using test::ReadText;

// Runs a shell command; its standard output goes to *out, its standard error to *err.
int RunSplit(const std::string& command, std::string* out, std::string* err) {
  test::TempDir dir;
  const fs::path outFile = dir.path() / "stdout";
  const int code = test::RunProgram("{ " + command + "; } >" + Quoted(outFile), err);
  *out = ReadText(outFile);
  return code;
}

// The front door's `make build` on a one-target stand-in project (its source folder is the
// working directory, as the Makefile expects): the build's progress and its warnings reach
// the terminal, the recursive makes' "Entering directory" lines do not.
TEST(FrontDoor, MakeShowsTheBuildButNotWhichFolderItEnters) {
  test::TempDir root;
  const fs::path project = root.path() / "project";
  fs::create_directories(project / "scripts");
  std::ofstream(project / "CMakeLists.txt")
      << "cmake_minimum_required(VERSION 3.25)\n"
         "project(probe NONE)\n"
         "add_custom_target(probe ALL COMMAND sh -c \"echo 'probe.cpp:1:1: warning: kept' >&2\")\n";
  std::ofstream(project / "scripts/install-deps") << "#!/bin/sh\n";
  fs::permissions(project / "scripts/install-deps", fs::perms::owner_all);

  // A make run of our own, not a sub-make of whatever runs the suite.
  const std::string command = "cd " + Quoted(project) +
                              " && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -f " +
                              Quoted(fs::path(MARULE_SOURCE_DIR) / "Makefile") +
                              " build BUILD=" + Quoted(root.path() / "build") + " JOBS=2 2>&1";
  std::string out, err;
  ASSERT_EQ(RunSplit(command, &out, &err), 0) << out << err;
  EXPECT_NE(out.find("Built target probe"), std::string::npos) << out;
  EXPECT_NE(out.find("warning: kept"), std::string::npos) << out;
  for (const char* noise : {"Entering directory", "Leaving directory"})
    EXPECT_EQ(out.find(noise), std::string::npos) << out;
}

std::string Game() {
  return Quoted(test::BuildDir() / "marule");
}

// --help and --version answer on standard output and end with 0, before any window or
// sound starts (no display is needed); anything else is a usage error: the usage on
// standard error, nothing on standard output, exit 2.
TEST(CommandLine, HelpAndVersionAnswerAnythingElseIsAUsageError) {
  struct Case {
    const char* args;
    int code;
    const char* out;  // a piece of standard output, or "" when it must stay empty
    const char* err;  // likewise for standard error
  };
  const Case cases[] = {
      {"--help", 0, "Usage: marule [--help | --version]", ""},
      {"--help", 0, "LANG=en_US.UTF-8 marule", ""},  // how to choose the language
      {"--version", 0, "marule " MARULE_VERSION "\n", ""},
      {"--fullscreen", 2, "", "marule: unrecognised argument '--fullscreen'"},
      {"-h", 2, "", "Usage: marule [--help | --version]"},
      {"--help --version", 2, "", "marule: unrecognised argument '--version'"},
      {"--version extra", 2, "", "marule: unrecognised argument 'extra'"},
      {"''", 2, "", "Usage: marule"},
  };
  test::TempDir elsewhere;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    const int code = RunSplit("cd " + Quoted(elsewhere.path()) +
                                  " && env -u DISPLAY -u WAYLAND_DISPLAY " + Game() + " " + c.args,
                              &out, &err);
    EXPECT_EQ(code, c.code);
    for (const auto& [stream, want] : {std::pair{&out, c.out}, std::pair{&err, c.err}}) {
      if (*want)
        EXPECT_NE(stream->find(want), std::string::npos) << *stream;
      else
        EXPECT_EQ(*stream, "");
    }
  }
}

// The help names the folder the game would read its data from: the player's working folder
// when it holds a sprite sheet, else the build folder beside the executable.
TEST(CommandLine, HelpNamesTheDataFolderThisStartWouldUse) {
  test::TempDir plain, ownArt;
  ownArt.Write("chara.bmp", "");
  const struct {
    const test::TempDir& cwd;
    fs::path expected;
  } cases[] = {{plain, test::BuildDir()}, {ownArt, ownArt.path()}};
  for (const auto& c : cases) {
    std::string out, err;
    ASSERT_EQ(RunSplit("cd " + Quoted(c.cwd.path()) + " && " + Game() + " --help", &out, &err), 0);
    EXPECT_NE(out.find("Data folder: " + c.expected.string() + "\n"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace marule
