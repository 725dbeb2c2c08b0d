// Which parts of a picture were written, so that whoever rebuilds or sends on a picture
// can leave alone what nobody touched.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace marule {

// The picture is cut into tiles of kTileWidth x kTileHeight px; a tile is marked when any
// write reaches it. Coarse on purpose: marking must cost next to nothing beside the write
// itself, and redoing a few unmarked pixels of a tile costs less than finer bookkeeping
// would.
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
  // Adds another picture's marks; a picture of another size marks everything.
  void Merge(const Damage& other);
  bool Any() const;

  int width() const { return width_; }
  int height() const { return height_; }
  int tileColumns() const { return columns_; }
  int tileRows() const { return rows_; }
  bool Marked(int column, int row) const { return tiles_[Index(column, row)] != 0; }
  // The columns from the first marked tile of a row of tiles up to the last one, that one
  // included: [from, to), or from == to where the row has none.
  struct Span {
    int from = 0, to = 0;
    bool Empty() const { return from == to; }
  };
  Span MarkedSpan(int row) const;

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  int width_ = 0, height_ = 0;  // the picture's, in px
  int columns_ = 0, rows_ = 0;  // in tiles
  std::vector<uint8_t> tiles_;  // 1 where marked
};

}  // namespace marule
