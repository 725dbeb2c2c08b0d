// The walk from what was drawn to what a window must be sent again, which every backend
// that keeps the picture it shows (and so sends only what changed) makes the same way:
// of the surface presented last, only the tiles written on it since can differ from what
// is on show, and so only their rows are compared. Another surface, a picture of another
// size, or a window that shows nothing yet, is compared whole.
#pragma once

#include <algorithm>

#include "draw/damage.h"
#include "draw/surface.h"

namespace marule {

class WrittenSincePresent {
 public:
  // A row of tiles that holds written ones: rows [top, bottom) of the picture, from the
  // column `left` of its first written tile to `right`, the end of its last, clipped to the
  // picture.
  struct Band {
    int top, bottom, left, right;
  };

  // Takes what was written on `picture` since it was last presented; everything when
  // `whole` (the window holds nothing of the picture yet) or when it is another surface or
  // of another size than the last.
  void Take(const Surface& picture, bool whole) {
    const int w = picture.width(), h = picture.height();
    if (whole || &picture != last_ || written_.width() != w || written_.height() != h)
      written_.Reset(w, h);
    picture.TakeDamage(written_);
    last_ = &picture;
  }

  // Calls visit(band) for each row of tiles with written ones, top to bottom, then
  // forgets them: the next present starts from nothing written.
  template <typename Visit>
  void Walk(Visit visit) {
    for (int row = 0; row < written_.tileRows(); ++row) {
      const Damage::Span span = written_.MarkedSpan(row);
      if (span.Empty()) continue;
      visit(Band{row * Damage::kTileHeight,
                 std::min(written_.height(), (row + 1) * Damage::kTileHeight),
                 span.from * Damage::kTileWidth,
                 std::min(written_.width(), span.to * Damage::kTileWidth)});
    }
    written_.Clear();
  }

 private:
  const Surface* last_ = nullptr;  // only an address, never read through
  Damage written_;
};

}  // namespace marule
