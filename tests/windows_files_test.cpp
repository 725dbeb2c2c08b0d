// The files layer on Windows (src/files/data_file_win32.cpp), as the Windows build runs it
// under Wine: the same refusals as on Linux, in a data folder under a Japanese name, with
// links made on the Linux side, which Wine shows the program as Windows would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "wine.h"

namespace marule {
namespace {

struct FileCase {
  std::string name;
  size_t cap;
  std::string said;  // the start of what read_data_file.exe prints
};

TEST(WindowsFiles, ReadsOnlyPlainFilesOfTheDataFolder) {
  if (const std::string missing = test::WineMissing(); !missing.empty()) GTEST_SKIP() << missing;
  if (test::WindowsBuild().empty()) GTEST_SKIP() << "this build was not given the Windows build";
  const auto exe = test::WindowsBuild() / "read_data_file.exe";
  ASSERT_TRUE(std::filesystem::exists(exe)) << exe << " is missing: make windows builds it";

  test::TempDir dir;
  const std::filesystem::path data = dir.path() / "ゲームのデータ";
  const std::filesystem::path out = dir.path() / "outside";
  std::filesystem::create_directories(data / "snd");
  std::filesystem::create_directories(out);
  dir.Write("ゲームのデータ/snd/seto.wav", "RIFF....");
  dir.Write("outside/secret", "not the game's");
  std::filesystem::create_symlink("seto.wav", data / "snd" / "same.wav");
  std::filesystem::create_symlink("../../outside/secret", data / "snd" / "bgm.mid");
  std::filesystem::create_directory_symlink(out, data / "elsewhere");
  ASSERT_EQ(mkfifo((data / "snd" / "pipe.wav").c_str(), 0600), 0);

  // Wine shows the Linux side's / as Z:, with Windows' separators.
  std::string secret = "Z:" + (out / "secret").string();
  std::replace(secret.begin(), secret.end(), '/', '\\');
  const std::string outside = "leads out of the data folder, to " + secret;
  const FileCase cases[] = {
      {"snd/seto.wav", 100, "read 8 bytes"},
      {"snd\\seto.wav", 100, "read 8 bytes"},
      {"snd/same.wav", 100, "read 8 bytes"},  // a link that stays inside
      {"snd/bgm.mid", 100, "refused: " + outside},
      {"elsewhere/secret", 100, "refused: " + outside},  // through a linked folder
      {"../outside/secret", 100, "refused: is not a name within the data folder"},
      {"snd/seto.wav:hidden", 100, "refused: is not a name within the data folder"},
      {"C:/windows/win.ini", 100, "refused: is not a name within the data folder"},
      // Windows' device names, in every folder, with any extension, in any case.
      {"con.wav", 100, "refused: names the device CON, not a file"},
      {"snd\\NUL", 100, "refused: names the device NUL, not a file"},
      {"snd/Aux .mid", 100, "refused: names the device AUX, not a file"},
      {"lpt1.bmp", 100, "refused: names the device LPT1, not a file"},
      {"snd/pipe.wav", 100, "refused: is not a regular file but a named pipe"},
      {"snd", 100, "refused: is a folder, not a file"},
      {"snd/missing.wav", 100, "refused: not found"},
      {"snd/seto.wav", 7, "refused: is too large: 8 bytes, at most 7"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("said", "");
    // The program reads its arguments as the locale's text: UTF-8, for the folder's name.
    const std::string cmd = "LC_ALL=C.UTF-8 " + test::WineCommand() + test::Quoted(exe) + " " +
                            test::Quoted(data) + " " + test::Quoted(c.name) + " " +
                            std::to_string(c.cap) + " >" + test::Quoted(dir.path() / "said");
    std::string err;
    const int code = test::RunProgram(cmd, &err);
    const std::string said = test::ReadText(dir.path() / "said");
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << "said: " << said << err;
    EXPECT_EQ(code, c.said.rfind("read", 0) == 0 ? 0 : 1) << said << err;
  }
}

}  // namespace
}  // namespace marule
