// Off-screen pictures and the drawing vocabulary every screen shares: filled box, box
// outline, line, block copy with copy / AND / OR, filled polygon. Pixels are 32-bit
// 0x00RRGGBB; coordinates are pixels, origin top left, y downwards. Everything clips, to
// the picture and to the surface's clip box. These are plain raster operations: they
// draw at once, and mark what they wrote (damage.h).
//
// src/draw/ is the lowest layer of the game's pictures: surfaces and raster operations,
// polygons, text behind a small interface (text.h), the sprite-sheet reader, and drawing
// recorded to be drawn later only where it changed (display_list.h, compositor.h). It
// may include src/files/ (the sprite-sheet reader reads chara.bmp through
// files/data_file.h) and nothing else of the game, and no library: what a font library
// renders comes in through draw/ttf/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "draw/damage.h"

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

// A box of pixels, both corners included; empty where x2 < x1 or y2 < y1.
struct Rect {
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < x1 || y2 < y1; }
  Rect Within(const Rect& o) const {
    return {std::max(x1, o.x1), std::max(y1, o.y1), std::min(x2, o.x2), std::min(y2, o.y2)};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The pen a polygon is drawn with: its outline's colour and width, and its fill.
struct PolygonPen {
  int width = 1;
  Rgb colour;
  Rgb fillColour;
  bool fillSolid = false;
};

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height) { Resize(width, height); }
  // A copy is a new picture: for its readers every pixel of it is written. It draws
  // anywhere on itself, whatever the clip of the original.
  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&& other) noexcept { *this = std::move(other); }
  Surface& operator=(Surface&& other) noexcept;

  // New drawing area, all black, drawn on anywhere.
  void Resize(int width, int height);
  // The whole clip in one colour.
  void Clear(Rgb colour);

  int width() const { return width_; }
  int height() const { return height_; }
  // Writing through Row() or data() marks nothing and ignores the clip: say what was
  // written with Touch().
  uint32_t* Row(int y) { return &pixels_[RowStart(y)]; }
  const uint32_t* Row(int y) const { return &pixels_[RowStart(y)]; }
  uint32_t* data() { return pixels_.data(); }
  const uint32_t* data() const { return pixels_.data(); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgb At(int x, int y) const { return Unpack(Row(y)[x]); }
  void Set(int x, int y, Rgb c);

  // Every drawing operation writes only inside the clip: the whole picture unless set.
  // A clip is kept within the picture.
  void SetClip(Rect clip) { clip_ = clip.Within(Bounds()); }
  void ClearClip() { clip_ = Bounds(); }
  const Rect& clip() const { return clip_; }
  Rect Bounds() const { return {0, 0, width_ - 1, height_ - 1}; }

  // Marks a box (both corners included, clipped to the picture) as written.
  void Touch(int x1, int y1, int x2, int y2) {
    damage_.Mark(x1, y1, x2, y2);
    ++version_;
  }
  void Touch(const Rect& box) { Touch(box.x1, box.y1, box.x2, box.y2); }
  void TouchAll() {
    damage_.MarkAll();
    ++version_;
  }
  // Adds to `into` what was written since the last call, and clears the marks: for the one
  // who sends the picture on. The marks are bookkeeping of which writes were seen, not
  // part of the picture, so they may be taken from a const surface.
  void TakeDamage(Damage& into) const;
  // Counts writes: equal counts mean nothing was written in between.
  uint64_t version() const { return version_; }

  // Polygon drawing settings, which persist from call to call.
  int PenWidth = 1;
  Rgb PenColour;
  Rgb FillColour;
  bool FillSolid = false;
  PolygonPen pen() const { return {PenWidth, PenColour, FillColour, FillSolid}; }

 private:
  // Widths and rows are never negative once resized.
  std::size_t RowStart(int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }
  void ResetDamage();
  // The size and the pen of another surface: what a copy takes besides the pixels (not
  // the marks, and not the clip).
  void TakeSettingsOf(const Surface& other);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  Rect clip_;
  mutable Damage damage_;
  uint64_t version_ = 0;
};

enum class Rop : uint8_t { Copy, And, Or };

// Boxes include both corners.
void FillBox(Surface& s, int x1, int y1, int x2, int y2, Rgb colour);
void BoxOutline(Surface& s, int x1, int y1, int x2, int y2, Rgb colour);
// A one-pixel line from (x1, y1) up to, but not including, (x2, y2).
void Line(Surface& s, int x1, int y1, int x2, int y2, Rgb colour);
// Copies a w x h block from src (sx, sy) to dst (dx, dy) with a raster operation.
// src and dst may be the same surface, also overlapping.
void BlockCopy(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
               Rop rop = Rop::Copy);
// A closed polygon with the surface's pen (outline, PenWidth wide) and, when FillSolid,
// filled with FillColour; or with a pen of its own.
void Polygon(Surface& s, const Point* points, int count);
void Polygon(Surface& s, const PolygonPen& pen, const Point* points, int count);
// The box a polygon may write on with that pen: its corners, grown by the pen.
Rect PolygonBounds(const PolygonPen& pen, const Point* points, int count);

}  // namespace marule
