// The game as a packager installs it: `cmake --install` into a staging folder (DESTDIR),
// the desktop files checked by the desktop's own validators, and the installed game
// started from an unrelated folder, before and after its whole tree is moved.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_window.h"
#include "test_support.h"
#include "x11_support.h"

// Last: its macros (None, Bool) clash with the test framework's names.
#include <X11/Xlib.h>

namespace marule {
namespace {

namespace fs = std::filesystem;

const std::string kAppId = MARULE_APP_ID;
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Runs a shell command; its standard output and error both go to *output.
int RunCapturing(const std::string& command, std::string* output) {
  return test::RunProgram("{ " + command + " 1>&2; }", output);
}

bool HaveTool(const std::string& name) {
  std::string ignored;
  return test::RunProgram("command -v " + name + " >/dev/null", &ignored) == 0;
}

using test::Quoted;
using test::ReadText;

// The value of `key=` in a desktop entry, or "" when it has none.
std::string DesktopValue(const std::string& entry, const std::string& key) {
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// The build installed under /usr/local into a fresh staging folder.
class Installed : public testing::Test {
 protected:
  void SetUp() override {
    std::string output;
    const int code =
        RunCapturing("DESTDIR=" + Quoted(stage_.path()) + " " MARULE_CMAKE_COMMAND " --install " +
                         Quoted(test::BuildDir()) + " --prefix /usr/local",
                     &output);
    ASSERT_EQ(code, 0) << output;
    prefix_ = stage_.path() / "usr/local";
  }

  test::TempDir stage_;
  fs::path prefix_;
};

TEST_F(Installed, PutsEachFileUnderThePrefixWhereTheDesktopLooksForIt) {
  const fs::path expected[] = {
      "bin/marule",
      "share/marule/chara.bmp",
      "share/marule/snd/bgm.mid",
      "share/marule/snd/bgm.ogg",  // the tune's recording, which plays by default
      "share/marule/snd/seto.wav",
      "share/applications/" + kAppId + ".desktop",
      "share/metainfo/" + kAppId + ".metainfo.xml",
      "share/man/man6/marule.6",
  };
  for (const fs::path& file : expected) EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
  EXPECT_EQ(access((prefix_ / "bin/marule").c_str(), X_OK), 0);
  EXPECT_FALSE(fs::exists(prefix_ / "share/marule/snd/.generated"));

  // Nothing lands outside the prefix, and no build helper is installed.
  for (const auto& entry : fs::recursive_directory_iterator(stage_.path())) {
    if (!entry.is_regular_file()) continue;
    const fs::path rel = fs::relative(entry.path(), prefix_);
    EXPECT_NE(*rel.begin(), "..") << entry.path();
    if (rel.parent_path() == "bin") {
      EXPECT_EQ(rel.filename(), "marule");
    }
  }

  // The menu entry runs the installed program and names the installed icon.
  const std::string entry = ReadText(prefix_ / "share/applications" / (kAppId + ".desktop"));
  EXPECT_EQ(DesktopValue(entry, "Exec"), "marule");
  EXPECT_EQ(DesktopValue(entry, "Icon"), kAppId);
}

// What a desktop shows of the game reads in Japanese too: the entry's names, comment and
// keywords, and the metainfo's summary and every paragraph and item of its description.
TEST_F(Installed, TheMenuEntryAndTheMetainfoSpeakJapaneseToo) {
  const std::string entry = ReadText(prefix_ / "share/applications" / (kAppId + ".desktop"));
  for (const char* key : {"Name", "GenericName", "Comment", "Keywords"}) {
    EXPECT_FALSE(DesktopValue(entry, key).empty()) << key;
    EXPECT_FALSE(DesktopValue(entry, std::string(key) + "[ja]").empty()) << key << "[ja]";
  }
  EXPECT_NE(DesktopValue(entry, "Comment[ja]"), DesktopValue(entry, "Comment"));
  const std::string metainfo = ReadText(prefix_ / "share/metainfo" / (kAppId + ".metainfo.xml"));
  auto count = [&](const std::string& tag) {
    size_t n = 0;
    for (size_t at = metainfo.find(tag); at != std::string::npos; at = metainfo.find(tag, at + 1))
      ++n;
    return n;
  };
  for (const std::string element : {"summary", "p", "li"}) {
    // The release notes are left in English.
    const size_t english = count("<" + element + ">") - (element == "p" ? count("<release ") : 0);
    EXPECT_GT(english, 0u) << element;
    EXPECT_EQ(count("<" + element + " xml:lang=\"ja\">"), english) << element;
  }
}

// Each icon is the game's own O piece under the blue cursor on a free cell, at its size,
// clear outside the cursor's rounded edge. Probed in tile units of the 80-pixel cell,
// which fills the icon less a margin of a sixteenth.
TEST_F(Installed, IconsAreTheGameArtAtEverySize) {
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    const fs::path file = prefix_ / "share/icons/hicolor" / dir / "apps" / (kAppId + ".png");
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_Load(file.c_str()),
                                                                    SDL_FreeSurface);
    ASSERT_TRUE(loaded) << file << ": " << IMG_GetError();
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> icon(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->w, size);
    ASSERT_EQ(icon->h, size);

    const int margin = (size + 8) / 16, inner = size - 2 * margin;
    auto pixel = [&](int x, int y) {
      const auto* p = static_cast<const uint8_t*>(icon->pixels) + y * icon->pitch + x * 4;
      return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    auto probe = [&](double tx, double ty) {
      return pixel(margin + static_cast<int>(tx * inner / 80),
                   margin + static_cast<int>(ty * inner / 80));
    };
    EXPECT_EQ(pixel(0, 0)[3], 0) << "the corner is not clear";
    const auto hole = probe(40, 40), ring = probe(19.25, 40), frame = probe(3.5, 40);
    EXPECT_EQ(hole[3], 255);
    EXPECT_GT(std::min({hole[0], hole[1], hole[2]}), 200) << "the free cell shows in the ring";
    for (const auto& blue : {ring, frame}) {
      EXPECT_EQ(blue[3], 255);
      EXPECT_GT(blue[2], blue[0] + 60) << "the O piece and the cursor are blue";
    }
  }
}

TEST_F(Installed, DesktopEntryAndMetainfoPassTheirValidators) {
  struct Check {
    const char* tool;
    std::string command;
  };
  const Check checks[] = {
      {"desktop-file-validate",
       "desktop-file-validate " + Quoted(prefix_ / "share/applications" / (kAppId + ".desktop"))},
      // Checks the metainfo, and that the desktop entry it launches is installed beside it.
      {"appstreamcli", "appstreamcli validate-tree --no-net --strict " + Quoted(prefix_)},
  };
  int ran = 0;
  for (const Check& check : checks) {
    if (!HaveTool(check.tool)) {
      std::cout << "skipping the " << check.tool
                << " check: not installed (scripts/install-deps)\n";
      continue;
    }
    std::string output;
    EXPECT_EQ(RunCapturing(check.command, &output), 0) << output;
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "neither validator is installed";
}

// One licence for the whole tree, the generated art and sounds included: MIT at the root,
// the installed metainfo states it for the software centres, and the Debian package's
// copyright file for the whole tree.
TEST_F(Installed, MetainfoAndPackageStateTheLicenceOfTheTree) {
  const std::string licence = ReadText(fs::path(MARULE_SOURCE_DIR) / "LICENSE");
  EXPECT_EQ(licence.rfind("MIT License\n", 0), 0u) << licence.substr(0, 80);
  const std::string metainfo = ReadText(prefix_ / "share/metainfo" / (kAppId + ".metainfo.xml"));
  const std::string open = "<project_license>", close = "</project_license>";
  const size_t from = metainfo.find(open), to = metainfo.find(close);
  ASSERT_NE(from, std::string::npos) << metainfo;
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(metainfo.substr(from + open.size(), to - from - open.size()), "MIT");

  const std::string copyright = ReadText(fs::path(MARULE_SOURCE_DIR) / "debian/copyright");
  const size_t all = copyright.find("\nFiles: *\n");
  ASSERT_NE(all, std::string::npos) << copyright;
  const size_t licenceLine = copyright.find("\nLicense: ", all);
  ASSERT_NE(licenceLine, std::string::npos);
  EXPECT_EQ(copyright.substr(licenceLine, copyright.find('\n', licenceLine + 1) - licenceLine),
            "\nLicense: MIT");
}

// The manual page renders without a single warning from man or groff, in the plain and the
// UTF-8 locale and the way Debian's lintian renders it, and it says what this game is.
TEST_F(Installed, ManualPageRendersWithoutAWarning) {
  if (!HaveTool("man")) GTEST_SKIP() << "man is not installed (scripts/install-deps)";
  const fs::path page = prefix_ / "share/man/man6/marule.6";
  const std::string renders[] = {
      "LC_ALL=C man --warnings -l " + Quoted(page),
      "LC_ALL=C.UTF-8 man --warnings -l " + Quoted(page),
      "LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " +
          Quoted(page),
  };
  test::TempDir dir;
  const fs::path rendered = dir.path() / "page";
  for (const std::string& render : renders) {
    SCOPED_TRACE(render);
    std::string warnings;
    ASSERT_EQ(test::RunProgram(render + " >" + Quoted(rendered), &warnings), 0) << warnings;
    EXPECT_EQ(warnings, "");
  }
  std::string text, err;
  ASSERT_EQ(test::RunProgram(
                "LC_ALL=C MANWIDTH=80 man -l " + Quoted(page) + " >" + Quoted(rendered), &err),
            0)
      << err;
  // Plain text: drop the overstrikes that make bold and underlined letters.
  for (char c : ReadText(rendered)) {
    if (c == '\b') {
      if (!text.empty()) text.pop_back();
    } else {
      text += c;
    }
  }
  for (const char* piece : {"MARULE(6)", "marule - race the computer", "--help", "EXIT STATUS",
                            "../share/marule", "marule " MARULE_VERSION})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

// Started as the menu starts it, from a folder that has nothing of the game's but a broken
// chara.bmp, which it must not take for its own: it shows its first picture and ends cleanly
// on a close; the same once the installed tree is moved.
TEST_F(Installed, StartsFromAnyFolderAndAfterTheTreeIsMoved) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::TempDir elsewhere;
  elsewhere.Write("chara.bmp", "BM");
  const fs::path moved = stage_.path() / "opt/marule";
  for (const fs::path& root : {prefix_, moved}) {
    SCOPED_TRACE(root);
    if (root == moved) {
      fs::create_directories(moved.parent_path());
      fs::rename(prefix_, moved);
    }
    test::Child game({"/bin/sh", "-c",
                      "cd " + Quoted(elsewhere.path()) + " && exec " + Quoted(root / "bin/marule")},
                     {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy"});
    ASSERT_GT(game.pid(), 0);
    const auto window = test::WaitForWindow(x.display(), "marule");
    ASSERT_TRUE(window) << "no window named marule appeared";
    // The curtain's shaded outer columns, grey on the left and red-tinted on the right:
    // its first picture is there, and stays there when the curtain opens.
    const int rows[] = {60, 200, 359};
    const int w = window->width, h = window->height;
    auto showsEdges = [&](const Surface& shot) {
      for (int y : rows) {
        const int sy = y * h / 360;
        if (shot.At(0, sy) != RGB(130, 130, 130) || shot.At(w - 1, sy) != RGB(136, 126, 126))
          return false;
      }
      return true;
    };
    test::WindowView view(x.display(), window->id, w, h);
    EXPECT_TRUE(view.WaitFor(showsEdges)) << "waited for the curtain's edges";
    for (int y : rows) {
      const int sy = y * h / 360;
      EXPECT_EQ(view.last().At(0, sy), RGB(130, 130, 130)) << y;
      EXPECT_EQ(view.last().At(w - 1, sy), RGB(136, 126, 126)) << y;
    }
    test::RequestClose(x.display(), window->id);
    const auto code = game.Wait(test::kWaitMs);
    ASSERT_TRUE(code) << "the game did not end after the close request";
    EXPECT_EQ(*code, 0);
    // The next start's window is told apart from this one's by this one having gone.
    ASSERT_TRUE(test::WaitForNoWindow(x.display())) << "the window outlived its game";
  }
}

// Without its data the installed game names the file it expected, in its own tree, and
// ends with 1 once its error box is closed.
TEST_F(Installed, WithoutItsDataTheGameNamesTheInstalledSpriteSheet) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  test::TempDir elsewhere;
  fs::remove(prefix_ / "share/marule/chara.bmp");
  const fs::path errFile = elsewhere.path() / "stderr";
  test::Child game({"/bin/sh", "-c",
                    "cd " + Quoted(elsewhere.path()) + " && exec " +
                        Quoted(prefix_ / "bin/marule") + " 2>" + Quoted(errFile)},
                   {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy"});
  ASSERT_GT(game.pid(), 0);
  const unsigned long box = test::WaitForAnyWindow(x.display());
  ASSERT_NE(box, 0u) << "no error box appeared";
  test::RequestClose(x.display(), box);
  const auto code = game.Wait(test::kWaitMs);
  ASSERT_TRUE(code) << "the game did not end after its error box was closed";
  EXPECT_EQ(*code, 1);
  const std::string err = ReadText(errFile);
  EXPECT_NE(err.find((prefix_ / "share/marule/chara.bmp").string()), std::string::npos) << err;
}

// Where the data is looked for, in order: beside the executable, the installed folder
// relative to it, and the working directory only where neither holds the game's data.
TEST(DataLookup, PrefersTheGamesOwnFoldersToTheWorkingDirectory) {
  struct Case {
    const char* name;
    bool inWorkingDir, besideExe, installed, exeKnown;
    const char* expected;  // "work", "bin" or "share"
  };
  const Case cases[] = {
      {"installed only", false, false, true, true, "share"},
      {"build folder", false, true, false, true, "bin"},
      {"build folder before an install", false, true, true, true, "bin"},
      {"an install before a stray sheet in the working directory", true, false, true, true,
       "share"},
      {"the build before a stray sheet in the working directory", true, true, false, true, "bin"},
      {"a game without data of its own: the working directory", true, false, false, true, "work"},
      {"nowhere: name the installed place", false, false, false, true, "share"},
      {"executable unknown: the working directory", true, true, true, false, "work"},
      {"executable unknown, nothing anywhere", false, false, false, false, "work"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir root;
    const fs::path work = root.path() / "work", bin = root.path() / "prefix/bin",
                   share = root.path() / "prefix/share/marule";
    for (const fs::path& dir : {work, bin, share}) fs::create_directories(dir);
    std::ofstream(bin / "marule") << "";
    if (c.inWorkingDir) std::ofstream(work / "chara.bmp") << "";
    if (c.besideExe) std::ofstream(bin / "chara.bmp") << "";
    if (c.installed) std::ofstream(share / "chara.bmp") << "";
    const fs::path want = std::string(c.expected) == "work"  ? work
                          : std::string(c.expected) == "bin" ? bin
                                                             : share;
    EXPECT_EQ(FindDataDir(c.exeKnown ? bin / "marule" : fs::path(), work), want);
  }
}

}  // namespace
}  // namespace marule
