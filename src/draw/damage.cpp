/*
 * Keeps one byte a tile, row after row, so that marking a box, merging marks and finding a row's
 * marked span are plain passes over a vector, which Reset must size first.
 */
#include "draw/damage.h"

namespace marule {

void Damage::Reset(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Rounds up, so a partial tile at the edge counts: 100 px gives (100 + 15) / 16 = 7 columns.
  columns_ = (width_ + kTileWidth - 1) / kTileWidth;
  rows_ = (height_ + kTileHeight - 1) / kTileHeight;
  tiles_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 1);
}

void Damage::Mark(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  // Corners are inclusive; on an empty picture this gives -1 and the test below returns.
  x2 = std::min(x2, width_ - 1);
  y2 = std::min(y2, height_ - 1);
  if (x1 > x2 || y1 > y2) return;
  const int c1 = x1 / kTileWidth, c2 = x2 / kTileWidth;
  for (int row = y1 / kTileHeight; row <= y2 / kTileHeight; ++row)
    std::fill_n(&tiles_[Index(c1, row)], c2 - c1 + 1, uint8_t{1});
}

void Damage::Merge(const Damage& other) {
  if (other.width_ != width_ || other.height_ != height_) {
    MarkAll();
    return;
  }
  for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i] |= other.tiles_[i];
}

Damage::Span Damage::MarkedSpan(int row) const {
  int from = 0;
  while (from < columns_ && !Marked(from, row)) ++from;
  if (from == columns_) return {};
  int to = columns_;
  while (to > from && !Marked(to - 1, row)) --to;
  return {from, to};
}

bool Damage::Any() const {
  return std::find(tiles_.begin(), tiles_.end(), uint8_t{1}) != tiles_.end();
}

}  // namespace marule
