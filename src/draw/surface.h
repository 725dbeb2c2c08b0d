// Off-screen pictures and the drawing vocabulary every screen shares: filled box, box
// outline, line, block copy with copy / AND / OR, filled polygon. Pixels are 32-bit
// 0x00RRGGBB; coordinates are pixels, origin top left, y downwards. Everything clips.
//
// src/draw/ is the bottom layer: surfaces and raster operations, polygons, text behind a
// small interface (text.h) and the sprite-sheet reader. It includes nothing of the game
// and no library: what a font library renders comes in through draw/ttf/.
#pragma once

#include <algorithm>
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

// Folds a value into a digest (the mixing step of splitmix64): digests of drawing, where
// equal digests are taken to mean equal drawing.
constexpr uint64_t Mix(uint64_t digest, uint64_t value) {
  uint64_t z = digest + 0x9E3779B97F4A7C15u + value;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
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
  void MarkTile(int column, int row) { tiles_[Index(column, row)] = 1; }
  void Clear() { std::fill(tiles_.begin(), tiles_.end(), uint8_t{0}); }
  // Marks the tiles of a box, both corners included, clipped to the picture.
  void Mark(int x1, int y1, int x2, int y2);
  // Marks the tiles of a box that are marked in `allowed` (a picture of the same size).
  void MarkWithin(int x1, int y1, int x2, int y2, const Damage& allowed);
  // Adds another picture's marks; a picture of another size marks everything.
  void Merge(const Damage& other);
  bool Any() const;

  int width() const { return width_; }
  int height() const { return height_; }
  int tileColumns() const { return columns_; }
  int tileRows() const { return rows_; }
  bool Marked(int column, int row) const { return tiles_[Index(column, row)] != 0; }

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  int width_ = 0, height_ = 0;  // the picture's, in px
  int columns_ = 0, rows_ = 0;  // in tiles
  std::vector<uint8_t> tiles_;  // 1 where marked
};

// Drawing a frame twice over, so that only what differs from the last frame is drawn.
// First a learning pass, which draws nothing: every operation on the surface says what it
// is (its kind, its figures, what it reads) and where it lands, and each tile folds that
// into a digest of the drawing that reaches it, in order. A tile whose digest is the last
// frame's is drawn the same way from the same pictures, so it holds the right pixels
// already. Then the drawing pass, in which every operation writes only on the other tiles.
// A frame that copies the picture onto itself depends on all of it and is drawn whole.
// Every frame must begin by covering the whole picture (its ground): a tile from which
// some drawing has gone is then drawn over, not left as it was.
class Surface;

class FrameTiles {
 public:
  enum class Pass : uint8_t { Learn, Draw };

  // Starts learning a frame for a picture of that size. `untouched` says the picture
  // holds exactly what the last frame's drawing pass left: nothing wrote on it since.
  void BeginLearning(int width, int height, bool untouched);
  // An operation of the learning pass: its digest, over its box (both corners included).
  void Note(int x1, int y1, int x2, int y2, uint64_t what);
  // The frame reads what it draws: every tile is drawn.
  void DrawAll() { drawAll_ = true; }
  // Ends learning: the tiles whose drawing differs are the ones the drawing pass writes.
  void BeginDrawing();
  // Ends the drawing pass on the surface: marks the tiles it wrote, as written.
  void EndDrawing(Surface& surface) const;

  Pass pass() const { return pass_; }
  const Damage& drawn() const { return drawn_; }
  // Calls f(x1, y1, x2, y2) for the parts of a box (both corners included, within the
  // picture) that lie on the drawing pass's tiles: runs of tiles along each row of tiles.
  template <typename F>
  void ForEachDrawnBox(int x1, int y1, int x2, int y2, F f) const {
    constexpr int kW = Damage::kTileWidth, kH = Damage::kTileHeight;
    for (int row = y1 / kH; row <= y2 / kH; ++row) {
      if (!rowDrawn_[static_cast<std::size_t>(row)]) continue;
      const int top = std::max(y1, row * kH), bottom = std::min(y2, row * kH + kH - 1);
      for (int c = x1 / kW, last = x2 / kW; c <= last;) {
        if (!drawn_.Marked(c, row)) {
          ++c;
          continue;
        }
        const int first = c;
        while (c <= last && drawn_.Marked(c, row)) ++c;
        f(std::max(x1, first * kW), top, std::min(x2, c * kW - 1), bottom);
      }
    }
  }
  bool Drawn(int x, int y) const {
    return drawn_.Marked(x / Damage::kTileWidth, y / Damage::kTileHeight);
  }

 private:
  Pass pass_ = Pass::Draw;
  bool drawAll_ = false;
  int width_ = 0, height_ = 0;                   // in px
  std::vector<uint64_t> digests_, lastDigests_;  // by tile, this frame's and the last's
  Damage drawn_;
  std::vector<uint8_t> rowDrawn_;  // by row of tiles: 1 where any tile of it is drawn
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
  void Set(int x, int y, Rgb c);

  // Marks a box (both corners included, clipped) as written.
  void Touch(int x1, int y1, int x2, int y2) {
    damage_.Mark(x1, y1, x2, y2);
    ++version_;
  }
  void TouchAll() {
    damage_.MarkAll();
    ++version_;
  }
  void TouchWithin(int x1, int y1, int x2, int y2, const Damage& allowed) {
    damage_.MarkWithin(x1, y1, x2, y2, allowed);
    ++version_;
  }
  // Adds to `into` the tiles written since the last call, and clears them: for the one
  // who sends the picture on. The marks are bookkeeping of which writes were seen, not
  // part of the picture, so they may be taken from a const surface.
  void TakeDamage(Damage& into) const;
  // Counts writes: equal counts mean nothing was written in between.
  uint64_t version() const { return version_; }

  // While set, operations on this surface take part in that frame's passes (not owned).
  FrameTiles* Tiles = nullptr;

  // Polygon drawing settings, which persist from call to call.
  int PenWidth = 1;
  Rgb PenColour;
  Rgb FillColour;
  bool FillSolid = false;

 private:
  // Widths and rows are never negative once resized.
  std::size_t RowStart(int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }
  void ResetDamage();
  // The size and the pen of another surface: what a copy takes besides the pixels (not
  // the marks, and not the frame's passes).
  void TakeSettingsOf(const Surface& other);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  mutable Damage damage_;
  uint64_t version_ = 0;
};

enum class Rop { Copy, And, Or };

// Marks a box as written, unless the surface takes part in a frame's drawing pass, whose
// end marks what it wrote. For operations that write only on that pass's tiles.
void TouchDrawn(Surface& s, int x1, int y1, int x2, int y2);

// Calls f(x1, y1, x2, y2) for the parts of a box (both corners included, within the
// surface) that the operation writes: all of it, or while the surface takes part in a
// frame's drawing pass, only what lies on that pass's tiles.
template <typename F>
void ForEachDrawnBox(const Surface& s, int x1, int y1, int x2, int y2, F f) {
  if (s.Tiles)
    s.Tiles->ForEachDrawnBox(x1, y1, x2, y2, f);
  else
    f(x1, y1, x2, y2);
}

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
// filled with FillColour.
void Polygon(Surface& s, const Point* points, int count);

}  // namespace marule
