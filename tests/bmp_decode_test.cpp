// Our BMP decoder against SDL's: the same pictures, every depth and header the sprite
// sheet may come in, must decode to the same pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "draw/sprite_sheet.h"

namespace marule {
namespace {

struct Bmp {
  std::string name;
  int infoSize;  // 12 (OS/2), 40, 108 or 124
  int bpp;
  bool topDown;
  uint32_t masks[3];  // bit fields for 16 and 32 bits; all 0: the default layout
};

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A 13 x 7 picture whose pixels are all different where the depth allows.
std::vector<uint8_t> Make(const Bmp& m) {
  const int w = 13, h = 7;
  const bool fields = m.masks[0] != 0;
  const size_t paletteEntries = m.bpp <= 8 ? size_t{1} << m.bpp : 0;
  const size_t entry = m.infoSize == 12 ? 3 : 4;
  const size_t fieldBytes = fields && m.infoSize == 40 ? 12 : 0;
  const size_t offset = 14 + static_cast<size_t>(m.infoSize) + fieldBytes + paletteEntries * entry;
  const size_t stride = (static_cast<size_t>(w) * static_cast<size_t>(m.bpp) + 31) / 32 * 4;
  std::vector<uint8_t> b(offset + stride * h, 0);
  b[0] = 'B', b[1] = 'M';
  Put(b, 2, static_cast<uint32_t>(b.size()), 4);
  Put(b, 10, static_cast<uint32_t>(offset), 4);
  Put(b, 14, static_cast<uint32_t>(m.infoSize), 4);
  if (m.infoSize == 12) {
    Put(b, 18, w, 2), Put(b, 20, h, 2), Put(b, 22, 1, 2),
        Put(b, 24, static_cast<uint32_t>(m.bpp), 2);
  } else {
    Put(b, 18, w, 4), Put(b, 22, static_cast<uint32_t>(m.topDown ? -h : h), 4), Put(b, 26, 1, 2);
    Put(b, 28, static_cast<uint32_t>(m.bpp), 2), Put(b, 30, fields ? 3 : 0, 4);
    for (int i = 0; i < 3 && fields; ++i) Put(b, 54 + 4 * static_cast<size_t>(i), m.masks[i], 4);
  }
  const size_t pal = 14 + static_cast<size_t>(m.infoSize) + fieldBytes;
  for (size_t i = 0; i < paletteEntries; ++i) {
    b[pal + i * entry] = static_cast<uint8_t>(i * 37 + 5);        // blue
    b[pal + i * entry + 1] = static_cast<uint8_t>(i * 91 + 17);   // green
    b[pal + i * entry + 2] = static_cast<uint8_t>(255 - i * 13);  // red
  }
  uint32_t seed = 12345;
  for (size_t i = offset; i < b.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    b[i] = static_cast<uint8_t>(seed >> 16);
  }
  return b;
}

TEST(BmpDecode, EveryDepthAndHeaderDecodesAsSdlDecodesIt) {
  const Bmp cases[] = {
      {"1-bit", 40, 1, false, {}},
      {"4-bit", 40, 4, false, {}},
      {"8-bit", 40, 8, false, {}},
      {"8-bit top-down", 40, 8, true, {}},
      {"8-bit OS/2", 12, 8, false, {}},
      {"16-bit 5-5-5", 40, 16, false, {}},
      {"16-bit 5-6-5 fields", 40, 16, false, {0xF800, 0x07E0, 0x001F}},
      {"24-bit", 40, 24, false, {}},
      {"24-bit top-down", 40, 24, true, {}},
      {"24-bit OS/2", 12, 24, false, {}},
      {"24-bit V4 header", 108, 24, false, {}},
      {"24-bit V5 header", 124, 24, false, {}},
      {"32-bit", 40, 32, false, {}},
      {"32-bit fields", 40, 32, false, {0x0000FF00, 0x00FF0000, 0xFF000000}},
      {"32-bit V5 fields", 124, 32, false, {0x00FF0000, 0x0000FF00, 0x000000FF}},
  };
  for (const Bmp& c : cases) {
    const std::vector<uint8_t> bytes = Make(c);
    Surface ours;
    std::string why;
    ASSERT_TRUE(DecodeBmp(bytes, ours, &why)) << c.name << ": " << why;

    SDL_Surface* loaded =
        SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    ASSERT_NE(loaded, nullptr) << c.name << ": " << SDL_GetError();
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(argb, nullptr);
    ASSERT_EQ(ours.width(), argb->w) << c.name;
    ASSERT_EQ(ours.height(), argb->h) << c.name;
    int differ = 0;
    for (int y = 0; y < argb->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(argb->pixels) +
          static_cast<size_t>(y) * static_cast<size_t>(argb->pitch));
      for (int x = 0; x < argb->w; ++x) {
        // 16-bit channels are widened to 8 bits; SDL's tables for that stray from exact
        // scaling by up to one step, so there one step is allowed.
        const Rgb a = Unpack(row[x]), b = Unpack(ours.Row(y)[x]);
        const int slack = c.bpp == 16 ? 1 : 0;
        differ += std::abs(a.r - b.r) > slack || std::abs(a.g - b.g) > slack ||
                  std::abs(a.b - b.b) > slack;
      }
    }
    SDL_FreeSurface(argb);
    EXPECT_EQ(differ, 0) << c.name << ": pixels unlike SDL's";
  }
}

// Bit fields may come with gaps or overlapping channels: each channel still stays within
// its eight bits, so nothing spills into the next one or into the unused top byte.
TEST(BmpDecode, OddBitFieldsStayInsideTheirChannels) {
  const Bmp cases[] = {
      {"16-bit gaps", 40, 16, false, {0xAAAA, 0x5555, 0xF0F0}},
      {"32-bit gaps", 40, 32, false, {0xAAAAAAAA, 0x55555555, 0xFFFFFFFF}},
      {"16-bit one bit", 40, 16, false, {0x8000, 0x0001, 0x0100}},
  };
  for (const Bmp& c : cases) {
    Surface ours;
    std::string why;
    ASSERT_TRUE(DecodeBmp(Make(c), ours, &why)) << c.name << ": " << why;
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) ASSERT_EQ(ours.Row(y)[x] >> 24, 0u) << c.name;
  }
}

}  // namespace
}  // namespace marule
