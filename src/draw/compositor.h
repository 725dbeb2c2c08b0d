// Draws a frame's display list only where it differs from the last frame's, as a
// browser's paint rasterises only the invalidated area.
//
// The picture is cut into the tiles of damage.h. Each tile has a digest of the commands
// that may land on it, in order; a tile whose digest is the last frame's is drawn the same
// way from the same pictures, so it holds the right pixels already. Every other tile is
// drawn again: each command that reaches it is played through a clip of the tiles to
// redraw. So every frame must begin by covering the whole picture (its ground): a tile
// from which some drawing has gone is then drawn over, not left as it was.
//
// The whole picture is drawn instead when the list copies the picture onto itself (what
// such a copy reads depends on all that went before it, anywhere), when something else
// wrote on the picture since the last frame, and on the first frame.
#pragma once

#include <cstdint>
#include <vector>

#include "draw/damage.h"
#include "draw/display_list.h"

namespace marule {

class Compositor {
 public:
  // Draws `list` on `target`, the surface it was recorded for, where it differs from the
  // list composited on it last. The pictures the list copies from must be as they were
  // when it was recorded. Leaves the target's clip whole.
  void Composite(const DisplayList& list, Surface& target);

  // The tiles the last Composite drew on.
  const Damage& redrawn() const { return redrawn_; }

 private:
  // Plays one command on the runs of tiles to redraw within its box; rows of tiles with
  // the same runs there make one clip.
  void PlayOnRedrawnTiles(const DisplayList& list, size_t index, Surface& target) const;
  // Row `row` of the tiles to redraw, one bit a column.
  const uint64_t* RowBits(int row) const {
    return &redrawnBits_[static_cast<size_t>(row) * static_cast<size_t>(words_)];
  }

  const Surface* target_ = nullptr;              // what the last frame was drawn on (not owned)
  uint64_t drawnVersion_ = 0;                    // its count of writes after that frame
  std::vector<uint64_t> digests_, lastDigests_;  // by tile, this frame's and the last's
  Damage redrawn_;
  // The same tiles as bits, so that the runs of a row are found and compared a word
  // (64 columns) at a time.
  int words_ = 0;  // a row's
  std::vector<uint64_t> redrawnBits_;
};

}  // namespace marule
