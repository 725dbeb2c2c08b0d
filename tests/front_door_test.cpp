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

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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

}  // namespace
}  // namespace marule
