#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "draw/sprite_sheet.h"
#include "test_support.h"

namespace marule {
namespace {

// A bitmap with the old 12-byte OS/2 header, 24-bit, declaring w x h, followed by
// `pixelBytes` bytes of pixels.
std::vector<uint8_t> Os2Bmp(uint16_t w, uint16_t h, size_t pixelBytes) {
  std::vector<uint8_t> b(26 + pixelBytes, 0x40);
  auto put = [&](size_t at, uint32_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(6, 0, 4);
  put(10, 26, 4);
  put(14, 12, 4);
  put(18, w, 2);
  put(20, h, 2);
  put(22, 1, 2);
  put(24, 24, 2);
  return b;
}

// The OS/2 header's sides are unsigned 16-bit numbers, as SDL's decoder reads them: a
// 32 KiB file declaring 65535 rows must be refused before SDL allocates for them.
TEST(SpriteSheetHeader, Os2SidesAreUnsigned) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // nullptr: accepted
  } cases[] = {
      {"tall", Os2Bmp(8192, 0xFFFF, 8192 * 3), "absurd size"},
      {"tall but within bounds", Os2Bmp(4, 0x9000, 16), "absurd size"},
      {"rows missing", Os2Bmp(4, 8000, 16 * 10), "truncated"},
      {"small", Os2Bmp(4, 2, 24), nullptr},
  };
  for (const Case& c : cases) {
    std::string why;
    const bool ok = CheckBmp(c.bytes, &why);
    if (c.reason) {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    } else {
      EXPECT_TRUE(ok) << c.name << ": " << why;
    }
  }
}

TEST(SpriteSheetHeader, AnOs2SheetLoadsThroughSdl) {
  test::TempDir dir;
  const auto bytes = Os2Bmp(4, 2, 24);
  dir.Write("chara.bmp", std::string(bytes.begin(), bytes.end()));
  Surface sheet;
  std::string why;
  ASSERT_TRUE(LoadSpriteSheet(dir.path(), "chara.bmp", sheet, &why)) << why;
  EXPECT_EQ(sheet.At(0, 0), RGB(0x40, 0x40, 0x40));
  EXPECT_EQ(sheet.At(3, 1), RGB(0x40, 0x40, 0x40));
  EXPECT_EQ(sheet.At(4, 0), RGB(255, 255, 255));  // beyond the picture: white
}

}  // namespace
}  // namespace marule
