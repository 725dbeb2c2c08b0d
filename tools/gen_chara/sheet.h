// The sprite sheet the match screen draws from: five 80-pixel columns, each with an upper
// and a lower tile. Columns 0 to 3 hold masked sprites (image above, mask below): the blue
// cursor, the red cursor, the O piece, the X piece. Column 4 holds the free cell (upper)
// and the unusable cell (lower), copied opaque. A masked sprite is drawn by OR-ing its mask
// onto the screen and then AND-ing its image, so masks are pure black and white and every
// image is pure white where its mask is black.
#pragma once

#include "canvas.h"
#include "draw/surface.h"

namespace marule::chara {

inline constexpr int kSheetWidth = 400;
inline constexpr int kSheetHeight = 160;

// Source x of each column.
inline constexpr int kBlueCursorX = 0;
inline constexpr int kRedCursorX = 80;
inline constexpr int kPieceOX = 160;
inline constexpr int kPieceXX = 240;
inline constexpr int kCellX = 320;

Surface DrawSheet();

// Three of the tiles at fine resolution, before they are reduced into the sheet: the icon
// is composed from them. The O piece's shadow is tinted from the free cell in sheet.
Layer FreeCellLayer();
Layer PieceOLayer(const Surface& sheet);
Layer BlueCursorLayer();

}  // namespace marule::chara
