#include "draw/compositor.h"

#include <algorithm>
#include <bit>

namespace marule {

namespace {

constexpr int kTileWidth = Damage::kTileWidth, kTileHeight = Damage::kTileHeight;

// The bits of word `word` that stand for columns first..last.
uint64_t ColumnMask(int word, int first, int last) {
  const int lo = std::max(first - 64 * word, 0), hi = std::min(last - 64 * word, 63);
  if (lo > hi) return 0;
  const uint64_t upTo = hi == 63 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1;
  return upTo & (~uint64_t{0} << lo);
}

// The first column from `column` on, before `end`, whose bit is `set`; else `end`.
int NextColumn(const uint64_t* bits, int column, int end, bool set) {
  while (column < end) {
    uint64_t word = bits[column / 64];
    if (!set) word = ~word;
    word &= ~uint64_t{0} << (column % 64);
    if (word != 0) return std::min(64 * (column / 64) + std::countr_zero(word), end);
    column = 64 * (column / 64 + 1);
  }
  return end;
}

}  // namespace

void Compositor::Composite(const DisplayList& list, Surface& target) {
  redrawn_.Reset(target.width(), target.height());
  const int columns = redrawn_.tileColumns(), rows = redrawn_.tileRows();
  const size_t tiles = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  const bool whole = target_ != &target || target.version() != drawnVersion_ ||
                     lastDigests_.size() != tiles || list.target() != &target || list.readsTarget();

  // Each tile's digest: the commands that may land on it, in order.
  digests_.assign(tiles, 0);
  for (const DrawCommand& c : list.commands()) {
    const Rect b = c.bounds.Within(target.Bounds());  // a list for another picture: whole
    if (b.Empty()) continue;
    for (int row = b.y1 / kTileHeight; row <= b.y2 / kTileHeight; ++row) {
      uint64_t* d = &digests_[static_cast<size_t>(row) * static_cast<size_t>(columns)];
      for (int column = b.x1 / kTileWidth; column <= b.x2 / kTileWidth; ++column) {
        // One multiply a tile: the command's digest is mixed already.
        uint64_t& t = d[column];
        t = (t ^ c.digest) * 0x9E3779B97F4A7C15u;
        t ^= t >> 29;
      }
    }
  }

  // A frame drawn just as the last is common (nothing moves): one comparison for all.
  const bool any = whole || digests_ != lastDigests_;
  if (!whole) redrawn_.Clear();
  if (!whole && any) {
    words_ = (columns + 63) / 64;
    redrawnBits_.assign(static_cast<size_t>(rows) * static_cast<size_t>(words_), 0);
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        const size_t i =
            static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
        if (digests_[i] == lastDigests_[i]) continue;
        redrawn_.MarkTile(column, row);
        redrawnBits_[static_cast<size_t>(row * words_ + column / 64)] |= uint64_t{1}
                                                                         << (column % 64);
      }
  }
  lastDigests_.swap(digests_);
  target_ = &target;

  target.ClearClip();
  if (whole) {
    list.PlayAll(target);
  } else if (any) {
    for (size_t i = 0; i < list.commands().size(); ++i) PlayOnRedrawnTiles(list, i, target);
    target.ClearClip();
  }
  drawnVersion_ = target.version();
}

void Compositor::PlayOnRedrawnTiles(const DisplayList& list, size_t index, Surface& target) const {
  const Rect& b = list.commands()[index].bounds;
  const int firstColumn = b.x1 / kTileWidth, lastColumn = b.x2 / kTileWidth;
  const int firstRow = b.y1 / kTileHeight, lastRow = b.y2 / kTileHeight;
  auto sameRuns = [&](int rowA, int rowB) {
    const uint64_t *a = RowBits(rowA), *c = RowBits(rowB);
    for (int w = firstColumn / 64; w <= lastColumn / 64; ++w)
      if ((a[w] ^ c[w]) & ColumnMask(w, firstColumn, lastColumn)) return false;
    return true;
  };
  // Plays the command on each run of the rows from `top` to `bottom`, which share them.
  auto playRuns = [&](int top, int bottom) {
    const uint64_t* bits = RowBits(top);
    for (int column = firstColumn; column <= lastColumn;) {
      const int first = NextColumn(bits, column, lastColumn + 1, true);
      if (first > lastColumn) break;
      const int end = NextColumn(bits, first, lastColumn + 1, false);
      target.SetClip(Rect{first * kTileWidth, top * kTileHeight, end * kTileWidth - 1,
                          bottom * kTileHeight + kTileHeight - 1}
                         .Within(b));
      list.Play(index, target);
      column = end;
    }
  };
  int top = firstRow;
  for (int row = firstRow + 1; row <= lastRow; ++row) {
    if (sameRuns(row, top)) continue;
    playRuns(top, row - 1);
    top = row;
  }
  playRuns(top, lastRow);
}

}  // namespace marule
