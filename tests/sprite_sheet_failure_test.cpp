#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/sprite_sheet.h"
#include "test_support.h"

namespace marule {
namespace {

// A bitmap header declaring w x h at `bpp` bits, followed by `pixelBytes` bytes.
std::string Bmp(int32_t w, int32_t h, uint16_t bpp, size_t pixelBytes) {
  std::vector<uint8_t> b(54 + pixelBytes, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  b[26] = 1;
  b[28] = uint8_t(bpp);
  return std::string(b.begin(), b.end());
}

// Every way chara.bmp can be unusable ends the program with one message naming the
// file and the reason, and exit code 1; nothing is drawn.
TEST(SpriteSheet, UnreadableFilesEndTheProgramClearly) {
  struct Case {
    const char* name;
    std::string contents;  // empty name of a folder: see below
    const char* reason;
  } cases[] = {
      {"missing", "", "not found"},
      {"empty", "", "empty"},
      {"not a bmp", "GIF89a........................................................", "not a BMP"},
      {"truncated header", "BM\x10\0\0\0", "truncated"},
      {"truncated pixels", Bmp(400, 160, 24, 1000), "truncated"},
      // 54 bytes declaring 100000 x 100000 pixels: SDL would try to allocate ~28 GiB.
      {"absurd size", Bmp(100000, 100000, 24, 0), "absurd size"},
      {"huge but plausible", Bmp(8000, 8000, 32, 0), "truncated"},
      {"no pixels", Bmp(0, 160, 24, 0), "without pixels"},
      {"folder", "", "folder"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string name = c.name;
    if (name == "folder")
      std::filesystem::create_directory(dir.path() / "chara.bmp");
    else if (name != "missing")
      dir.Write("chara.bmp", c.contents);

    HeadlessConfig config;
    config.closeAfterFrames = 5;
    test::Headless h(config, dir.path());
    testing::internal::CaptureStderr();
    const int code = h.window.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1) << name;
    EXPECT_NE(err.find("chara.bmp"), std::string::npos) << name << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << name << ": " << err;
    EXPECT_EQ(h.platform.presents(), 0u) << name;
    EXPECT_FALSE(h.platform.presentedAfterClose()) << name;
    EXPECT_EQ(h.platform.periodsEnded(), 1) << name;
  }
}

TEST(SpriteSheet, TheRunnerReportsTheSameFailureWithExitCodeOne) {
  test::TempDir dir;
  dir.Write("chara.bmp", "");
  std::string err;
  const int code = test::RunProgram(
      (test::BuildDir() / "marule-headless").string() + " --frames 5 --data " + dir.path().string(),
      &err);
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("chara.bmp"), std::string::npos) << err;
  EXPECT_NE(err.find("empty"), std::string::npos) << err;
}

TEST(SpriteSheet, TheGeneratedSheetLoads) {
  Surface sheet;
  std::string why;
  ASSERT_TRUE(LoadSpriteSheet(test::BuildDir() / "chara.bmp", sheet, &why)) << why;
  EXPECT_EQ(sheet.width(), 400);
  EXPECT_EQ(sheet.height(), 160);
}

}  // namespace
}  // namespace marule
