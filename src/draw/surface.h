// Off-screen pictures and the drawing vocabulary every screen shares: filled box, box
// outline, line, block copy with copy / AND / OR, filled polygon. Pixels are 32-bit
// 0x00RRGGBB; coordinates are pixels, origin top left, y downwards. Everything clips.
//
// src/draw/ is the bottom layer: surfaces and raster operations, polygons, text behind a
// small interface (text.h) and the sprite-sheet reader. It includes nothing of the game
// and no library: what a font library renders comes in through draw/ttf/.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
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

// Which parts of a picture were written, so that whoever rebuilds or sends on a picture
// can leave alone what nobody touched. The picture is cut into tiles of kTileWidth x
// kTileHeight px; a tile is marked when any write reaches it. Coarse on purpose: marking
// must cost next to nothing beside the write itself, and redoing a few unmarked pixels of
// a tile costs less than finer bookkeeping would.
class Damage {
 public:
  static constexpr int kTileWidth = 16;  // in px
  static constexpr int kTileHeight = 8;  // in px

  // Tiles for a picture of that size, all marked.
  void Reset(int width, int height);
  void MarkAll() { std::fill(tiles_.begin(), tiles_.end(), uint8_t{1}); }
  void Clear() { std::fill(tiles_.begin(), tiles_.end(), uint8_t{0}); }
  // Marks the tiles of a box, both corners included, clipped to the picture.
  void Mark(int x1, int y1, int x2, int y2);
  // Adds another picture's marks; a picture of another size marks everything.
  void Merge(const Damage& other);
  bool Any() const;

  int width() const { return width_; }
  int height() const { return height_; }
  int tileColumns() const { return columns_; }
  int tileRows() const { return rows_; }
  bool Marked(int column, int row) const { return tiles_[Index(column, row)] != 0; }

  // Calls f(x, y, w, h) once for every run of marked tiles along a row of tiles, in
  // pixels clipped to the picture, top to bottom and left to right.
  template <typename F>
  void ForEachRun(F f) const {
    for (int row = 0; row < rows_; ++row) {
      const int y = row * kTileHeight, h = std::min(kTileHeight, height_ - y);
      for (int c = 0; c < columns_;) {
        if (!Marked(c, row)) {
          ++c;
          continue;
        }
        const int first = c;
        while (c < columns_ && Marked(c, row)) ++c;
        const int x = first * kTileWidth;
        f(x, y, std::min(c * kTileWidth, width_) - x, h);
      }
    }
  }

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  int width_ = 0, height_ = 0;  // the picture's, in px
  int columns_ = 0, rows_ = 0;  // in tiles
  std::vector<uint8_t> tiles_;  // 1 where marked
};

// Those who read a surface's damage, each with marks of its own: a write marks the tiles
// for all of them, and each takes (and so clears) only its own.
enum class DamageReader : uint8_t {
  Compose,  // the screen that rebuilds its ground only where the last frame drew over it
  Present,  // the platform, which sends on only the rows that may have changed
};

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height) { Resize(width, height); }
  // A copy is a new picture: for its readers every pixel of it is written.
  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&& other) noexcept { *this = std::move(other); }
  Surface& operator=(Surface&& other) noexcept;

  // New drawing area, all black.
  void Resize(int width, int height);
  void Clear(Rgb colour);

  int width() const { return width_; }
  int height() const { return height_; }
  // Writing through Row() or data() marks nothing: say what was written with Touch().
  uint32_t* Row(int y) { return &pixels_[RowStart(y)]; }
  const uint32_t* Row(int y) const { return &pixels_[RowStart(y)]; }
  uint32_t* data() { return pixels_.data(); }
  const uint32_t* data() const { return pixels_.data(); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgb At(int x, int y) const { return Unpack(Row(y)[x]); }
  void Set(int x, int y, Rgb c) {
    if (!Contains(x, y)) return;
    Row(y)[x] = c.Packed();
    Touch(x, y, x, y);
  }

  // Marks a box (both corners included, clipped) as written, for every reader.
  void Touch(int x1, int y1, int x2, int y2) {
    for (Damage& d : damage_) d.Mark(x1, y1, x2, y2);
  }
  void TouchAll() {
    for (Damage& d : damage_) d.MarkAll();
  }
  // Adds to `into` the tiles written since this reader last took them, and clears them.
  // The marks are bookkeeping of who has seen which writes, not part of the picture, so a
  // reader that only looks at the picture may take them from a const surface.
  void TakeDamage(DamageReader reader, Damage& into) const;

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
  void ResetDamage();

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  mutable std::array<Damage, 2> damage_;  // by DamageReader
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
