#include "icon.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "sheet.h"

namespace marule::chara {

namespace {

// Lays above over below where above is painted.
void Over(Layer& below, const Layer& above) {
  for (int fy = 0; fy < kFine; ++fy)
    for (int fx = 0; fx < kFine; ++fx)
      if (IsInside(above.cover, fx, fy)) {
        below.paint.Row(fy)[fx] = above.paint.Row(fy)[fx];
        below.cover.Row(fy)[fx] = above.cover.Row(fy)[fx];
      }
}

// How much of fine pixel f lies inside [a, b), in fine pixel units.
double Overlap(int f, double a, double b) {
  return std::max(0.0, std::min(b, f + 1.0) - std::max(a, double(f)));
}

}  // namespace

IconPixels DrawIcon(const Surface& sheet, int size) {
  Layer picture = FreeCellLayer();
  Over(picture, PieceOLayer(sheet));
  Over(picture, BlueCursorLayer());
  // The cursor's rounded outer edge is the icon's outline; outside it the icon is clear.
  Surface outline = NewShape();
  RoundBox(outline, 0, 0, kTile, kTile, 8);
  Intersect(picture.cover, outline);

  // A margin of about a sixteenth on each side, in whole pixels so the outline stays crisp
  // at the small sizes, as desktop icons usually have.
  const int margin = static_cast<int>(std::lround(size / 16.0));
  const int inner = std::max(1, size - 2 * margin);
  const double step = double(kFine) / inner;  // fine pixels per icon pixel

  const size_t side = static_cast<size_t>(size);
  IconPixels icon{size, std::vector<uint8_t>(side * side * 4, 0)};
  for (int y = 0; y < size; ++y) {
    const double ay = (y - margin) * step, by = ay + step;
    for (int x = 0; x < size; ++x) {
      const double ax = (x - margin) * step, bx = ax + step;
      // Area-weighted average over the fine pixels under this one; colour is weighted by
      // coverage so the clear outside does not darken the edge.
      double covered = 0, r = 0, g = 0, b = 0;
      for (int fy = std::max(0, int(ay)); fy < std::min(kFine, int(std::ceil(by))); ++fy) {
        const double wy = Overlap(fy, ay, by);
        for (int fx = std::max(0, int(ax)); fx < std::min(kFine, int(std::ceil(bx))); ++fx) {
          if (!IsInside(picture.cover, fx, fy)) continue;
          const double w = wy * Overlap(fx, ax, bx);
          const Rgb c = picture.paint.At(fx, fy);
          covered += w;
          r += w * c.r;
          g += w * c.g;
          b += w * c.b;
        }
      }
      uint8_t* p = &icon.rgba[(static_cast<size_t>(y) * side + static_cast<size_t>(x)) * 4];
      if (covered <= 0) continue;
      p[0] = static_cast<uint8_t>(std::lround(r / covered));
      p[1] = static_cast<uint8_t>(std::lround(g / covered));
      p[2] = static_cast<uint8_t>(std::lround(b / covered));
      p[3] = static_cast<uint8_t>(std::lround(std::min(1.0, covered / (step * step)) * 255));
    }
  }
  return icon;
}

}  // namespace marule::chara
