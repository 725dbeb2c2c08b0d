#include "sheet.h"

#include "canvas.h"

namespace marule::chara {

namespace {

constexpr double kCentre = kTile / 2.0;

// The unusable cell: a dark, sunken slab with deep diagonal grooves, so it reads at a
// glance as a place where nothing can be set.
void DrawUnusableCell(Surface& sheet) {
  Layer layer;
  Surface all = NewShape();
  all.Clear(kInside);
  layer.Flat(all, RGB(52, 52, 58));
  Surface face = NewShape();
  RoundBox(face, 1, 1, kTile - 1, kTile - 1, 5);
  layer.Emboss(
      face, {.base = RGB(104, 104, 112), .bevel = 3, .relief = 0.8, .gloss = 0.05, .sunken = true});

  Surface grooves = NewShape();
  constexpr double kPitch = 13, kWidth = 4.5;
  for (double s = -kTile; s < 2 * kTile; s += kPitch) {
    const double quad[8] = {s, 0, s + kWidth, 0, s + kWidth - kTile, kTile, s - kTile, kTile};
    Quad(grooves, quad);
  }
  Surface inner = NewShape();
  RoundBox(inner, 5, 5, kTile - 5, kTile - 5, 3);
  Intersect(grooves, inner);
  layer.Emboss(grooves,
               {.base = RGB(66, 66, 74), .bevel = 1.6, .relief = 1.0, .gloss = 0, .sunken = true});
  ReduceOpaque(layer, sheet, kCellX, kTile);
}

// Pieces cast a small hard shadow down and to the right, painted as a darker copy of the
// free cell underneath.
void CastShadow(Layer& layer, const Surface& body, const Surface& sheet) {
  const Surface shadow = Shifted(body, 2, 3);
  for (int fy = 0; fy < kFine; ++fy)
    for (int fx = 0; fx < kFine; ++fx)
      if (IsInside(shadow, fx, fy)) {
        const Rgb g = sheet.At(kCellX + fx / kScale, fy / kScale);
        layer.paint.Set(fx, fy, RGB(g.r * 4 / 5, g.g * 4 / 5, g.b * 5 / 6));
        layer.cover.Set(fx, fy, kInside);
      }
}

void DrawPieceX(Surface& sheet) {
  Surface cross = NewShape();
  constexpr double kLo = 24, kHi = kTile - 24, kHalf = 7.5;
  Capsule(cross, kLo, kLo, kHi, kHi, kHalf);
  Capsule(cross, kHi, kLo, kLo, kHi, kHalf);
  Layer layer;
  CastShadow(layer, cross, sheet);
  layer.Emboss(cross,
               {.base = RGB(226, 62, 52), .bevel = 6.5, .relief = 1.0, .rim = 0.9, .gloss = 0.55});
  ReduceMasked(layer, sheet, kPieceXX, 0, kCellX, 0);
}

// The computer's cursor: four corner brackets set inside the frame of the user's cursor,
// so both stay visible when they share a cell.
void DrawRedCursor(Surface& sheet) {
  constexpr double kInset = 8, kArm = 21, kThick = 6;
  Surface corner = NewShape();
  RoundBox(corner, kInset, kInset, kInset + kArm, kInset + kArm, 6);
  RoundBox(corner, kInset + kThick, kInset + kThick, kTile, kTile, 2.5, kOutside);
  Surface brackets = corner;
  Unite(brackets, Mirrored(corner, true, false));
  Unite(brackets, Mirrored(corner, false, true));
  Unite(brackets, Mirrored(corner, true, true));
  Layer layer;
  layer.Emboss(brackets,
               {.base = RGB(232, 44, 40), .bevel = 3.5, .relief = 1.0, .rim = 0.7, .gloss = 0.6});
  ReduceMasked(layer, sheet, kRedCursorX, 0, kCellX, 0);
}

}  // namespace

// The free cell: a soft, slightly raised light tile in a faint groove.
Layer FreeCellLayer() {
  Layer layer;
  Surface all = NewShape();
  all.Clear(kInside);
  layer.Flat(all, RGB(206, 210, 218));
  Surface face = NewShape();
  RoundBox(face, 1, 1, kTile - 1, kTile - 1, 5);
  layer.Emboss(face, {.base = RGB(240, 242, 245), .bevel = 3, .relief = 0.45, .gloss = 0.12});
  return layer;
}

Layer PieceOLayer(const Surface& sheet) {
  Surface ring = NewShape();
  Disc(ring, kCentre, kCentre, 27);
  Disc(ring, kCentre, kCentre, 14.5, kOutside);
  Layer layer;
  CastShadow(layer, ring, sheet);
  layer.Emboss(ring,
               {.base = RGB(58, 110, 228), .bevel = 6, .relief = 1.0, .rim = 0.9, .gloss = 0.55});
  return layer;
}

// The user's cursor: a full frame along the cell's edge.
Layer BlueCursorLayer() {
  Surface frame = NewShape();
  RoundBox(frame, 0, 0, kTile, kTile, 8);
  RoundBox(frame, 7, 7, kTile - 7, kTile - 7, 3, kOutside);
  Layer layer;
  layer.Emboss(frame,
               {.base = RGB(36, 96, 240), .bevel = 3.5, .relief = 1.0, .rim = 0.7, .gloss = 0.6});
  return layer;
}

Surface DrawSheet() {
  Surface sheet(kSheetWidth, kSheetHeight);
  sheet.Clear(RGB(255, 255, 255));
  // The cells first: the sprites blend their edges into the free cell.
  ReduceOpaque(FreeCellLayer(), sheet, kCellX, 0);
  DrawUnusableCell(sheet);
  ReduceMasked(BlueCursorLayer(), sheet, kBlueCursorX, 0, kCellX, 0);
  DrawRedCursor(sheet);
  ReduceMasked(PieceOLayer(sheet), sheet, kPieceOX, 0, kCellX, 0);
  DrawPieceX(sheet);
  return sheet;
}

}  // namespace marule::chara
