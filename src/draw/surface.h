// Off-screen pictures and the drawing vocabulary every screen shares: filled box, box
// outline, line, block copy with copy / AND / OR, filled polygon. Pixels are 32-bit
// 0x00RRGGBB; coordinates are pixels, origin top left, y downwards. Everything clips.
//
// src/draw/ is the bottom layer: surfaces and raster operations, polygons, text behind a
// small interface (text.h) and the sprite-sheet reader. It includes nothing of the game
// and no library: what a font library renders comes in through draw/ttf/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace marule {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  constexpr uint32_t Packed() const { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// A colour from components; a component above 255 is taken as 255, below 0 as 0.
constexpr Rgb RGB(int r, int g, int b) {
  auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return Rgb{clamp(r), clamp(g), clamp(b)};
}
constexpr Rgb Unpack(uint32_t p) {
  return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

struct Point {
  int32_t x = 0, y = 0;
};

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height) { Resize(width, height); }

  // New drawing area, all black.
  void Resize(int width, int height);
  void Clear(Rgb colour);

  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* Row(int y) { return &pixels_[RowStart(y)]; }
  const uint32_t* Row(int y) const { return &pixels_[RowStart(y)]; }
  uint32_t* data() { return pixels_.data(); }
  const uint32_t* data() const { return pixels_.data(); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgb At(int x, int y) const { return Unpack(Row(y)[x]); }
  void Set(int x, int y, Rgb c) {
    if (Contains(x, y)) Row(y)[x] = c.Packed();
  }

  // Polygon drawing settings, which persist from call to call.
  int penWidth = 1;
  Rgb penColour;
  Rgb fillColour;
  bool fillSolid = false;

 private:
  // Widths and rows are never negative once resized.
  std::size_t RowStart(int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

enum class Rop { Copy, And, Or };

// Boxes include both corners.
void FillBox(Surface& s, int x1, int y1, int x2, int y2, Rgb colour);
void BoxOutline(Surface& s, int x1, int y1, int x2, int y2, Rgb colour);
// A one-pixel line from (x1, y1) up to, but not including, (x2, y2).
void Line(Surface& s, int x1, int y1, int x2, int y2, Rgb colour);
// Copies a w x h block from src (sx, sy) to dst (dx, dy) with a raster operation.
// src and dst may be the same surface, also overlapping.
void BlockCopy(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
               Rop rop = Rop::Copy);
// A closed polygon with the surface's pen (outline, penWidth wide) and, when fillSolid,
// filled with fillColour.
void Polygon(Surface& s, const Point* points, int count);

}  // namespace marule
