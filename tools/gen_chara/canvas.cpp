/*
 * Paints tile artwork at 320 by 320 fine pixels and averages it down to tiles of 80 by 80. Figures
 * are drawn into black and white shapes, which can be shifted, mirrored or combined bit by bit. A
 * Layer turns shapes into colour plus coverage, later calls painting over earlier ones. The
 * reducers then write the layer into the sheet; ReduceMasked also reads its backdrop tile from
 * that sheet, so the backdrop must be drawn there first.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace marule::chara {

namespace {

// Centre of a fine pixel, in tile pixel units.
double Centre(int f) {
  return (f + 0.5) / kScale;
}

template <typename Inside>
void PaintWhere(Surface& shape, Rgb value, Inside inside) {
  // Pixels that fail the test keep their value, so drawing with kOutside cuts a hole in what is
  // already there.
  for (int fy = 0; fy < kFine; ++fy)
    for (int fx = 0; fx < kFine; ++fx)
      if (inside(Centre(fx), Centre(fy))) shape.Set(fx, fy, value);
}

Rgb Scale(Rgb c, double k, double add = 0) {
  return RGB(static_cast<int>(std::lround(c.r * k + add)),
             static_cast<int>(std::lround(c.g * k + add)),
             static_cast<int>(std::lround(c.b * k + add)));
}

Rgb Mix(Rgb a, Rgb b, double t) {
  return RGB(static_cast<int>(std::lround(a.r + (b.r - a.r) * t)),
             static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
             static_cast<int>(std::lround(a.b + (b.b - a.b) * t)));
}

// Distance, in fine pixels, from every inside pixel to the shape's edge, capped at limit;
// 0 outside. Exact Euclidean: the nearest outside pixel is searched in rings of growing
// distance, which is plenty fast for one tile.
std::vector<double> EdgeDistance(const Surface& shape, int limit) {
  std::vector<std::pair<int, int>> offsets;
  for (int dy = -limit; dy <= limit; ++dy)
    for (int dx = -limit; dx <= limit; ++dx)
      if ((dx || dy) && dx * dx + dy * dy <= limit * limit) offsets.emplace_back(dx, dy);
  // Nearest offsets come first, so the search below can stop at its first outside pixel.
  std::sort(offsets.begin(), offsets.end(), [](auto a, auto b) {
    return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
  });
  std::vector<double> dist(static_cast<size_t>(kFine) * kFine, 0.0);
  for (int fy = 0; fy < kFine; ++fy) {
    for (int fx = 0; fx < kFine; ++fx) {
      if (!IsInside(shape, fx, fy)) continue;
      double d = limit;
      for (auto [dx, dy] : offsets) {
        if (!IsInside(shape, fx + dx, fy + dy)) {
          // The edge runs about half a pixel before the outside pixel's centre: a direct neighbour
          // outside gives 1 - 0.5 = 0.5.
          d = std::sqrt(double(dx * dx + dy * dy)) - 0.5;
          break;
        }
      }
      dist[static_cast<size_t>(fy) * kFine + static_cast<size_t>(fx)] = d;
    }
  }
  return dist;
}

}  // namespace

Surface NewShape() {
  Surface s(kFine, kFine);
  s.Clear(kOutside);
  return s;
}

bool IsInside(const Surface& shape, int fx, int fy) {
  // Coordinates off the surface count as outside, so EdgeDistance sees the tile's border as an
  // edge.
  return shape.Contains(fx, fy) && shape.Row(fy)[fx] != 0;
}

void Disc(Surface& shape, double cx, double cy, double r, Rgb value) {
  PaintWhere(shape, value, [&](double x, double y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  });
}

void RoundBox(Surface& shape, double x1, double y1, double x2, double y2, double radius,
              Rgb value) {
  PaintWhere(shape, value, [&](double x, double y) {
    if (x < x1 || x > x2 || y < y1 || y > y2) return false;
    // Distance beyond the box shrunk by radius, 0 within its span, so only the corners are
    // rounded. With a box from 0 to 80 and radius 8, the point (1, 1) gives 7 and 7, and 98 > 64
    // leaves it out.
    const double qx = std::max({x1 + radius - x, x - (x2 - radius), 0.0});
    const double qy = std::max({y1 + radius - y, y - (y2 - radius), 0.0});
    return qx * qx + qy * qy <= radius * radius;
  });
}

void Capsule(Surface& shape, double x1, double y1, double x2, double y2, double halfWidth,
             Rgb value) {
  const double vx = x2 - x1, vy = y2 - y1, len2 = vx * vx + vy * vy;
  PaintWhere(shape, value, [&](double x, double y) {
    // Nearest point on the segment, as a fraction held to 0..1, which gives the round ends. A
    // segment of no length would divide by zero; it takes t = 0 and becomes a disc.
    const double t = len2 > 0 ? std::clamp(((x - x1) * vx + (y - y1) * vy) / len2, 0.0, 1.0) : 0;
    const double ex = x - (x1 + t * vx), ey = y - (y1 + t * vy);
    return ex * ex + ey * ey <= halfWidth * halfWidth;
  });
}

void Quad(Surface& shape, const double (&xy)[8], Rgb value) {
  Point corners[4];
  for (int i = 0; i < 4; ++i)
    corners[i] = {static_cast<int32_t>(std::lround(xy[2 * i] * kScale)),
                  static_cast<int32_t>(std::lround(xy[2 * i + 1] * kScale))};
  shape.PenWidth = 1;
  shape.PenColour = value;
  shape.FillColour = value;
  shape.FillSolid = true;
  Polygon(shape, corners, 4);
}

Surface Shifted(const Surface& shape, double dx, double dy) {
  Surface out = NewShape();
  BlockCopy(out, static_cast<int>(std::lround(dx * kScale)),
            static_cast<int>(std::lround(dy * kScale)), kFine, kFine, shape, 0, 0);
  return out;
}

Surface Mirrored(const Surface& shape, bool horizontal, bool vertical) {
  Surface out = NewShape();
  for (int fy = 0; fy < kFine; ++fy)
    for (int fx = 0; fx < kFine; ++fx)
      out.Row(fy)[fx] = shape.Row(vertical ? kFine - 1 - fy : fy)[horizontal ? kFine - 1 - fx : fx];
  return out;
}

void Unite(Surface& shape, const Surface& other) {
  // Bitwise OR is a union only because shape pixels are black or white; other colours would mix.
  BlockCopy(shape, 0, 0, kFine, kFine, other, 0, 0, Rop::Or);
}

void Intersect(Surface& shape, const Surface& other) {
  BlockCopy(shape, 0, 0, kFine, kFine, other, 0, 0, Rop::And);
}

Layer::Layer() : paint(kFine, kFine), cover(NewShape()) {}

void Layer::Flat(const Surface& shape, Rgb colour) {
  for (int fy = 0; fy < kFine; ++fy)
    for (int fx = 0; fx < kFine; ++fx)
      if (IsInside(shape, fx, fy)) {
        paint.Set(fx, fy, colour);
        cover.Set(fx, fy, kInside);
      }
}

void Layer::Emboss(const Surface& shape, const Material& m) {
  // At least 1, because t divides by it; a bevel of 3 gives 12 fine pixels.
  const int limit = std::max(1, static_cast<int>(std::lround(m.bevel * kScale)));
  const std::vector<double> dist = EdgeDistance(shape, limit);
  auto at = [&](int fx, int fy) {
    if (fx < 0 || fy < 0 || fx >= kFine || fy >= kFine) return 0.0;
    return dist[static_cast<size_t>(fy) * kFine + static_cast<size_t>(fx)];
  };
  // Light from the top left, a little in front of the picture.
  const double lx = -0.45, ly = -0.6, lz = 0.66;
  const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  const double Lx = lx / ll, Ly = ly / ll, Lz = lz / ll;
  const double hl = std::sqrt(Lx * Lx + Ly * Ly + (Lz + 1) * (Lz + 1));
  const double Hx = Lx / hl, Hy = Ly / hl, Hz = (Lz + 1) / hl;
  const double ambient = 0.38, diffuse = 0.62;
  const Rgb dark = Scale(m.base, 0.38);

  for (int fy = 0; fy < kFine; ++fy) {
    for (int fx = 0; fx < kFine; ++fx) {
      if (!IsInside(shape, fx, fy)) continue;
      const double d = at(fx, fy);
      const double t = std::min(d / limit, 1.0);
      double gx = at(fx + 1, fy) - at(fx - 1, fy);
      double gy = at(fx, fy + 1) - at(fx, fy - 1);
      const double gl = std::sqrt(gx * gx + gy * gy);
      // A quarter-round profile: steep at the edge, flat where the bevel ends.
      double slope = 0;
      // On a ridge the differences cancel and there is no direction to normalise, so the surface
      // stays flat there.
      if (gl > 1e-6 && t < 1) {
        gx /= gl;
        gy /= gl;
        // Halfway in, t = 0.5 and relief 1 give 0.5 / sqrt(0.75), about 0.58. At the edge the root
        // nears zero, so it has a floor and the slope is capped at 4; a sunken body tilts the
        // other way.
        slope = m.relief * (1 - t) / std::sqrt(std::max(1e-3, 1 - (1 - t) * (1 - t)));
        slope = std::min(slope, 4.0) * (m.sunken ? -1 : 1);
      }
      double nx = -slope * gx, ny = -slope * gy, nz = 1;
      const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= nl;
      ny /= nl;
      nz /= nl;
      const double lambert = std::max(0.0, nx * Lx + ny * Ly + nz * Lz);
      const double highlight = std::pow(std::max(0.0, nx * Hx + ny * Hy + nz * Hz), 28);
      // Divided by the brightness of a flat face, so flat parts keep the base colour apart from
      // fade and highlight.
      double k = (ambient + diffuse * lambert) / (ambient + diffuse * Lz);
      // The fade follows the place in the tile, not in the body: 0.12 runs from about 1.06 at the
      // top to 0.94 at the bottom.
      k *= 1 + m.fade * (0.5 - Centre(fy) / kTile);
      Rgb c = Scale(m.base, k, 255 * m.gloss * highlight);
      // d never exceeds limit, so a rim wider than the bevel would darken the whole body.
      if (m.rim > 0 && d < m.rim * kScale) c = Mix(c, dark, 0.8);
      paint.Set(fx, fy, c);
      cover.Set(fx, fy, kInside);
    }
  }
}

void ReduceOpaque(const Layer& layer, Surface& sheet, int x, int y) {
  for (int ty = 0; ty < kTile; ++ty) {
    for (int tx = 0; tx < kTile; ++tx) {
      // Cover is not consulted here, so the layer must be painted over the whole tile.
      int r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kScale; ++sy)
        for (int sx = 0; sx < kScale; ++sx) {
          const Rgb c = layer.paint.At(tx * kScale + sx, ty * kScale + sy);
          r += c.r;
          g += c.g;
          b += c.b;
        }
      const int n = kScale * kScale;
      sheet.Set(x + tx, y + ty, RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
    }
  }
}

void ReduceMasked(const Layer& layer, Surface& sheet, int x, int y, int bx, int by) {
  const int n = kScale * kScale;
  for (int ty = 0; ty < kTile; ++ty) {
    for (int tx = 0; tx < kTile; ++tx) {
      int covered = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kScale; ++sy)
        for (int sx = 0; sx < kScale; ++sx) {
          const int fx = tx * kScale + sx, fy = ty * kScale + sy;
          if (!IsInside(layer.cover, fx, fy)) continue;
          const Rgb c = layer.paint.At(fx, fy);
          ++covered;
          r += c.r;
          g += c.g;
          b += c.b;
        }
      const bool opaque = 2 * covered >= n;
      Rgb image = RGB(255, 255, 255);
      if (opaque) {
        const Rgb ground = sheet.At(bx + tx, by + ty);
        const int rest = n - covered;
        // With 12 covered pixels of 200 over a ground of 240, this is (2400 + 960 + 8) / 16 = 210.
        image = RGB((r + rest * ground.r + n / 2) / n, (g + rest * ground.g + n / 2) / n,
                    (b + rest * ground.b + n / 2) / n);
      }
      // White where the mask is black: drawing ORs the mask and then ANDs the image, and ANDing
      // white leaves the target as it was.
      sheet.Set(x + tx, y + ty, image);
      sheet.Set(x + tx, y + kTile + ty, opaque ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
  }
}

}  // namespace marule::chara
