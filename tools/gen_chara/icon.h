// The application icon: the user's O piece under the blue cursor on a free cell, drawn from
// the same artwork as the sprite sheet and reduced to any size with smooth, transparent
// edges.
#pragma once

#include <cstdint>
#include <vector>

#include "draw/surface.h"

namespace marule::chara {

// Straight (not premultiplied) RGBA, four bytes a pixel in that order, row by row.
struct IconPixels {
  int size = 0;
  std::vector<uint8_t> rgba;
};

// sheet is the finished sprite sheet (the piece's shadow takes its tint from it).
// size is at least 1.
IconPixels DrawIcon(const Surface& sheet, int size);

}  // namespace marule::chara
