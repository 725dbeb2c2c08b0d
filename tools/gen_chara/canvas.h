// Fine-resolution painting for the sprite sheet. Artwork is drawn at four times the tile
// size and box-filtered down, so edges come out smooth while masks stay strictly binary.
#pragma once

#include "draw/surface.h"

namespace marule::chara {

inline constexpr int kTile = 80;
inline constexpr int kScale = 4;
inline constexpr int kFine = kTile * kScale;

// Shapes are fine-resolution surfaces, white inside and black outside.
inline constexpr Rgb kInside = RGB(255, 255, 255);
inline constexpr Rgb kOutside = RGB(0, 0, 0);

Surface NewShape();
bool IsInside(const Surface& shape, int fx, int fy);

// Figures in tile pixel units; a fine pixel takes the value when its centre lies inside.
void Disc(Surface& shape, double cx, double cy, double r, Rgb value = kInside);
void RoundBox(Surface& shape, double x1, double y1, double x2, double y2, double radius,
              Rgb value = kInside);
void Capsule(Surface& shape, double x1, double y1, double x2, double y2, double halfWidth,
             Rgb value = kInside);
// A filled quadrilateral, corners in tile pixel units.
void Quad(Surface& shape, const double (&xy)[8], Rgb value = kInside);

Surface Shifted(const Surface& shape, double dx, double dy);
Surface Mirrored(const Surface& shape, bool horizontal, bool vertical);
void Unite(Surface& shape, const Surface& other);      // shape |= other
void Intersect(Surface& shape, const Surface& other);  // shape &= other

// How a raised (or sunken) body is lit: a rounded bevel along its edges, a dark rim for
// contrast, a highlight, all lit from the top left.
struct Material {
  Rgb base;
  double bevel = 3.0;   // width of the rounded edge, tile pixels
  double relief = 1.0;  // steepness of the bevel
  double rim = 0.0;     // width of the dark outline, tile pixels
  double gloss = 0.4;   // strength of the highlight
  double fade = 0.12;   // how much lighter the top is than the bottom
  bool sunken = false;
};

// One tile being painted: colour and coverage at fine resolution.
struct Layer {
  Surface paint;
  Surface cover;
  Layer();
  void Flat(const Surface& shape, Rgb colour);
  void Emboss(const Surface& shape, const Material& m);
};

// Box-filters an opaque tile into the sheet at (x, y).
void ReduceOpaque(const Layer& layer, Surface& sheet, int x, int y);

// Box-filters a masked sprite: its image goes to (x, y), its mask to (x, y + kTile). A
// pixel is opaque when at least half of it is covered; the uncovered part of an edge pixel
// is blended with the backdrop tile at (bx, by) of the sheet, the ground the sprite usually
// lies on, so the outline looks smooth there.
void ReduceMasked(const Layer& layer, Surface& sheet, int x, int y, int bx, int by);

}  // namespace marule::chara
