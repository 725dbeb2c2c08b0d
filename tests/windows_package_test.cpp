// What a Windows player downloads (make windows, dist/): the zip and the installer, the
// same bytes from the same commit; the zip unpacked anywhere runs; the installer installs
// for the user alone and its uninstaller leaves nothing of the game behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "wine.h"
#include "x11_support.h"

namespace marule {
namespace {

const std::string kName = "marule-" MARULE_VERSION;

std::filesystem::path Dist() {
  return test::WindowsBuild() / "dist";
}

// Skips the test where the Windows build cannot run; names what is missing.
#define SKIP_WITHOUT_WINDOWS_BUILD()                                                              \
  if (const std::string missing = test::WineMissing(); !missing.empty()) GTEST_SKIP() << missing; \
  if (test::WindowsBuild().empty()) GTEST_SKIP() << "this build was not given the Windows build"; \
  ASSERT_TRUE(std::filesystem::exists(Dist() / (kName + "-setup.exe")))                           \
      << Dist() << " holds no installer: make windows makes it"

// What a Windows program run under Wine printed, and its exit code.
struct Ran {
  int code;
  std::string out, err;
};

Ran RunWindowsProgram(const std::filesystem::path& exe, const std::string& args) {
  test::TempDir dir;
  Ran ran;
  ran.code = test::RunProgram(test::WineCommand() + test::Quoted(exe) + " " + args + " >" +
                                  test::Quoted(dir.path() / "out"),
                              &ran.err);
  ran.out = test::ReadText(dir.path() / "out");
  return ran;
}

TEST(WindowsPackage, TheSameBytesFromTheSameCommit) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  test::TempDir a, b;
  for (const test::TempDir* dir : {&a, &b}) {
    std::string err;
    ASSERT_EQ(
        test::RunProgram(
            test::Quoted(std::filesystem::path(MARULE_SOURCE_DIR) / "tools/windows/package") + " " +
                test::Quoted(test::WindowsBuild()) + " " + test::Quoted(MARULE_SOURCE_DIR) +
                " " MARULE_VERSION " " + test::Quoted(test::WindowsBuild().parent_path() / "src") +
                " " + test::Quoted(dir->path()) + " >/dev/null",
            &err),
        0)
        << err;
  }
  for (const std::string& file : {kName + "-windows-x86_64.zip", kName + "-setup.exe"}) {
    const std::string first = test::ReadText(a.path() / file);
    EXPECT_FALSE(first.empty()) << file;
    EXPECT_TRUE(first == test::ReadText(b.path() / file)) << file << " differs between two makes";
  }
}

TEST(WindowsPackage, TheZipUnpackedAnywhereRuns) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  test::TempDir dir;
  std::string err;
  ASSERT_EQ(test::RunProgram("unzip -q " + test::Quoted(Dist() / (kName + "-windows-x86_64.zip")) +
                                 " -d " + test::Quoted(dir.path()),
                             &err),
            0)
      << err;
  const auto folder = dir.path() / kName;
  for (const char* file : {"marule.exe", "chara.bmp", "text.bake", "snd/bgm.opus", "snd/seto.wav",
                           "LICENSE.txt", "README.txt", "licenses/SDL2.txt"})
    EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
  const Ran help = RunWindowsProgram(folder / "marule.exe", "--help");
  EXPECT_EQ(help.code, 0) << help.err;
  std::string shown = "Data folder: Z:" + folder.string();
  std::replace(shown.begin(), shown.end(), '/', '\\');
  EXPECT_NE(help.out.find(shown + "\r\n"), std::string::npos) << help.out;
}

TEST(WindowsPackage, TheInstallerInstallsForTheUserAndTheUninstallerLeavesNothing) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  const Ran setup = RunWindowsProgram(Dist() / (kName + "-setup.exe"), "/S");
  ASSERT_EQ(setup.code, 0) << setup.err;
  // The user's own folders, under whatever name Wine gives the user.
  std::filesystem::path installed, link;
  for (const auto& user :
       std::filesystem::directory_iterator(test::SharedWinePrefix() / "drive_c/users")) {
    if (std::filesystem::exists(user.path() / "AppData/Local/Programs/marule/marule.exe")) {
      installed = user.path() / "AppData/Local/Programs/marule";
      link = user.path() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/marule.lnk";
    }
  }
  ASSERT_FALSE(installed.empty()) << "no marule.exe in the user's programs folder";
  EXPECT_TRUE(std::filesystem::exists(link)) << "no Start-menu entry";
  const Ran version = RunWindowsProgram(installed / "marule.exe", "--version");
  EXPECT_EQ(version.code, 0) << version.err;
  EXPECT_EQ(version.out.rfind("marule " MARULE_VERSION, 0), 0u) << version.out;
  const std::string key = "'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\marule'";
  const Ran entry = RunWindowsProgram("reg", "query " + key);
  EXPECT_NE(entry.out.find("QuietUninstallString"), std::string::npos) << entry.out;

  const Ran uninstall = RunWindowsProgram(installed / "Uninstall marule.exe", "/S");
  ASSERT_EQ(uninstall.code, 0) << uninstall.err;
  // The uninstaller works from a copy of itself, which goes on after it has returned.
  EXPECT_TRUE(test::WaitUntil([&] {
    return !std::filesystem::exists(installed) && !std::filesystem::exists(link);
  })) << "waited for the game's folder and its Start-menu entry to go";
  EXPECT_NE(RunWindowsProgram("reg", "query " + key).code, 0) << "the uninstall entry stayed";
}

}  // namespace
}  // namespace marule
