// What a user meets before the game starts: the Makefile's output and the game's own
// command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
// the terminal, the recursive makes' "Entering directory" lines do not. A new build
// folder is made for Ninja (scripts/install-deps installs it); one made for make before
// goes on building with make.
TEST(FrontDoor, MakeShowsTheBuildButNotWhichFolderItEnters) {
  struct Case {
    const char* folder;
    const char* madeBefore;  // the generator the folder was made with, or null: a new one
    const char* generator;   // the one it builds with
    const char* progress;    // what the build's progress says of the target
  };
  const Case cases[] = {
      {"new", nullptr, "Ninja", "[1/1] "},
      {"made-for-make", "Unix Makefiles", "Unix Makefiles", "Built target probe"},
  };
  test::TempDir root;
  const fs::path project = root.path() / "project";
  fs::create_directories(project / "scripts");
  std::ofstream(project / "CMakeLists.txt")
      << "cmake_minimum_required(VERSION 3.25)\n"
         "project(probe NONE)\n"
         "add_custom_target(probe ALL COMMAND sh -c \"echo 'probe.cpp:1:1: warning: kept' >&2\")\n";
  std::ofstream(project / "scripts/install-deps") << "#!/bin/sh\n";
  fs::permissions(project / "scripts/install-deps", fs::perms::owner_all);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path build = root.path() / c.folder;
    std::string out, err;
    // Without the suite's own environment: a make run of our own, not a sub-make of
    // whatever runs the suite, and no generator chosen from outside.
    const std::string clean = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u CMAKE_GENERATOR ";
    if (c.madeBefore) {
      ASSERT_EQ(RunSplit(clean + "cmake -S " + Quoted(project) + " -B " + Quoted(build) + " -G " +
                             Quoted(c.madeBefore),
                         &out, &err),
                0)
          << out << err;
    }
    const std::string command = "cd " + Quoted(project) + " && " + clean + "make -f " +
                                Quoted(fs::path(MARULE_SOURCE_DIR) / "Makefile") +
                                " build BUILD=" + Quoted(build) + " JOBS=2 2>&1";
    ASSERT_EQ(RunSplit(command, &out, &err), 0) << out << err;
    EXPECT_NE(ReadText(build / "CMakeCache.txt")
                  .find(std::string("CMAKE_GENERATOR:INTERNAL=") + c.generator + "\n"),
              std::string::npos);
    EXPECT_NE(out.find(c.progress), std::string::npos) << out;
    EXPECT_NE(out.find("warning: kept"), std::string::npos) << out;
    for (const char* noise : {"Entering directory", "Leaving directory"})
      EXPECT_EQ(out.find(noise), std::string::npos) << out;
  }
}

std::string Game() {
  return Quoted(test::BuildDir() / "marule");
}

// --help and --version answer on standard output and end with 0, before any window or
// sound starts (no display is needed), or with 1 when their text cannot be written; anything
// else is a usage error: the usage on standard error, nothing on standard output, exit 2.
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
      // An escape sequence in an argument is shown, not obeyed.
      {"\"$(printf '\\033[2J\\033]0;owned\\007')\"", 2, "",
       "unrecognised argument '\\x1b[2J\\x1b]0;owned\\x07'"},
      // Output that never arrives is no success.
      {"--help >/dev/full", 1, "", "marule: cannot write to standard output: No space left"},
      {"--version >/dev/full", 1, "", "marule: cannot write to standard output: No space left"},
      {"--help >&-", 1, "", "marule: cannot write to standard output: Bad file descriptor"},
  };
  test::TempDir elsewhere;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    const int code = RunSplit("cd " + Quoted(elsewhere.path()) +
                                  " && env -u DISPLAY -u WAYLAND_DISPLAY " + Game() + " " + c.args,
                              &out, &err);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << "an escape byte reached the terminal";
    for (const auto& [stream, want] : {std::pair{&out, c.out}, std::pair{&err, c.err}}) {
      if (*want)
        EXPECT_NE(stream->find(want), std::string::npos) << *stream;
      else
        EXPECT_EQ(*stream, "");
    }
  }
}

// A game that cannot start says what stands in its way: the display it could not reach,
// and when no font is there at all, that no text can be drawn and what to install.
TEST(CommandLine, AGameThatCannotStartSaysWhy) {
  test::TempDir fonts;
  fonts.Write("fonts.conf",
              "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">"
              "<fontconfig><cachedir>" +
                  (fonts.path() / "cache").string() + "</cachedir></fontconfig>");
  const struct {
    std::string env;
    const char* said;
  } cases[] = {
      {"DISPLAY=:65000", "cannot open the window: cannot reach the X display ':65000' (DISPLAY)"},
      {"WAYLAND_DISPLAY=wayland-65000",
       "cannot reach the Wayland display 'wayland-65000' (WAYLAND_DISPLAY, which cannot be found "
       "without XDG_RUNTIME_DIR)"},
      {"",
       "cannot open the window: no display to open it on: neither DISPLAY nor "
       "WAYLAND_DISPLAY is set"},
      {"FONTCONFIG_FILE=" + (fonts.path() / "fonts.conf").string(),
       "no font found at all (install fonts-ipafont-gothic, and fonts-roboto-unhinted for the "
       "scores); no text can be drawn\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    std::string out, err;
    EXPECT_EQ(RunSplit("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER "
                       "SDL_AUDIODRIVER=dummy " +
                           c.env + " " + Game(),
                       &out, &err),
              1);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_EQ(err.find("is DISPLAY or WAYLAND_DISPLAY set?"), std::string::npos) << err;
    EXPECT_EQ(err.find("will not show properly"), std::string::npos) << err;
  }
}

// The help names the folder the game would read its data from: the build folder beside the
// executable, even when the working directory holds a sprite sheet of its own.
TEST(CommandLine, HelpNamesTheDataFolderThisStartWouldUse) {
  test::TempDir plain, strayArt;
  strayArt.Write("chara.bmp", "");
  for (const test::TempDir* cwd : {&plain, &strayArt}) {
    std::string out, err;
    ASSERT_EQ(RunSplit("cd " + Quoted(cwd->path()) + " && " + Game() + " --help", &out, &err), 0);
    EXPECT_NE(out.find("Data folder: " + test::BuildDir().string() + "\n"), std::string::npos)
        << out;
  }
}

}  // namespace
}  // namespace marule
