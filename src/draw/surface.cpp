#include "draw/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace marule {

void Damage::Reset(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  columns_ = (width_ + kTileWidth - 1) / kTileWidth;
  rows_ = (height_ + kTileHeight - 1) / kTileHeight;
  tiles_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 1);
}

void Damage::Mark(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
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

bool Damage::Any() const {
  return std::find(tiles_.begin(), tiles_.end(), uint8_t{1}) != tiles_.end();
}

Surface::Surface(const Surface& other)
    : penWidth(other.penWidth),
      penColour(other.penColour),
      fillColour(other.fillColour),
      fillSolid(other.fillSolid),
      width_(other.width_),
      height_(other.height_),
      pixels_(other.pixels_) {
  ResetDamage();
}

Surface& Surface::operator=(const Surface& other) {
  if (this == &other) return *this;
  penWidth = other.penWidth;
  penColour = other.penColour;
  fillColour = other.fillColour;
  fillSolid = other.fillSolid;
  width_ = other.width_;
  height_ = other.height_;
  pixels_ = other.pixels_;
  ResetDamage();
  return *this;
}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this == &other) return *this;
  penWidth = other.penWidth;
  penColour = other.penColour;
  fillColour = other.fillColour;
  fillSolid = other.fillSolid;
  width_ = other.width_;
  height_ = other.height_;
  pixels_ = std::move(other.pixels_);
  other.width_ = other.height_ = 0;
  other.ResetDamage();
  ResetDamage();
  return *this;
}

void Surface::ResetDamage() {
  for (Damage& d : damage_) d.Reset(width_, height_);
}

void Surface::TakeDamage(DamageReader reader, Damage& into) const {
  Damage& own = damage_[static_cast<size_t>(reader)];
  into.Merge(own);
  own.Clear();
}

void Surface::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  ResetDamage();
}

void Surface::Clear(Rgb colour) {
  std::fill(pixels_.begin(), pixels_.end(), colour.Packed());
  TouchAll();
}

void FillBox(Surface& s, int x1, int y1, int x2, int y2, Rgb colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, s.width() - 1);
  y2 = std::min(y2, s.height() - 1);
  if (x1 > x2 || y1 > y2) return;
  const uint32_t p = colour.Packed();
  for (int y = y1; y <= y2; ++y) std::fill(s.Row(y) + x1, s.Row(y) + x2 + 1, p);
  s.Touch(x1, y1, x2, y2);
}

void BoxOutline(Surface& s, int x1, int y1, int x2, int y2, Rgb colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  FillBox(s, x1, y1, x2, y1, colour);
  FillBox(s, x1, y2, x2, y2, colour);
  FillBox(s, x1, y1, x1, y2, colour);
  FillBox(s, x2, y1, x2, y2, colour);
}

namespace {

// Bresenham from (x1, y1) towards (x2, y2); the end point is drawn only when asked.
template <typename Plot>
void Trace(int x1, int y1, int x2, int y2, bool includeEnd, Plot plot) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    if (x1 == x2 && y1 == y2) {
      if (includeEnd) plot(x1, y1);
      return;
    }
    plot(x1, y1);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

}  // namespace

void Line(Surface& s, int x1, int y1, int x2, int y2, Rgb colour) {
  // Long axis-aligned lines are common (curtain, backdrop, stripes): fill them directly.
  if (x1 == x2) {
    if (y1 == y2) return;
    const int yEnd = y2 > y1 ? y2 - 1 : y2 + 1;
    FillBox(s, x1, y1, x1, yEnd, colour);
    return;
  }
  if (y1 == y2) {
    const int xEnd = x2 > x1 ? x2 - 1 : x2 + 1;
    FillBox(s, x1, y1, xEnd, y1, colour);
    return;
  }
  s.Touch(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  const uint32_t p = colour.Packed();
  Trace(x1, y1, x2, y2, false, [&](int x, int y) {
    if (s.Contains(x, y)) s.Row(y)[x] = p;
  });
}

void BlockCopy(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
               Rop rop) {
  // Clip against both surfaces, moving source and destination together.
  if (sx < 0) {
    dx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    h += sy;
    sy = 0;
  }
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  w = std::min({w, src.width() - sx, dst.width() - dx});
  h = std::min({h, src.height() - sy, dst.height() - dy});
  if (w <= 0 || h <= 0) return;
  dst.Touch(dx, dy, dx + w - 1, dy + h - 1);

  // Copying a surface onto itself must read the rows before they are overwritten.
  const bool same = &dst == &src;
  const bool bottomUp = same && dy > sy;
  std::vector<uint32_t> rowCopy;
  if (same) rowCopy.resize(static_cast<size_t>(w));
  for (int i = 0; i < h; ++i) {
    const int row = bottomUp ? h - 1 - i : i;
    const uint32_t* in = src.Row(sy + row) + sx;
    if (same) {
      std::copy(in, in + w, rowCopy.begin());
      in = rowCopy.data();
    }
    uint32_t* out = dst.Row(dy + row) + dx;
    switch (rop) {
      case Rop::Copy:
        std::copy(in, in + w, out);
        break;
      case Rop::And:
        for (int x = 0; x < w; ++x) out[x] &= in[x];
        break;
      case Rop::Or:
        for (int x = 0; x < w; ++x) out[x] |= in[x];
        break;
    }
  }
}

void Polygon(Surface& s, const Point* points, int count) {
  if (count < 2) return;
  if (s.fillSolid && count >= 3) {
    // Scanline fill by pixel centres, with the non-zero winding rule.
    int yMin = points[0].y, yMax = points[0].y;
    for (int i = 1; i < count; ++i) {
      yMin = std::min(yMin, points[i].y);
      yMax = std::max(yMax, points[i].y);
    }
    yMin = std::max(yMin, 0);
    yMax = std::min(yMax, s.height() - 1);
    std::vector<std::pair<double, int>> crossings;
    const uint32_t fill = s.fillColour.Packed();
    for (int y = yMin; y <= yMax; ++y) {
      const double cy = y + 0.5;
      crossings.clear();
      for (int i = 0; i < count; ++i) {
        const Point a = points[i], b = points[(i + 1) % count];
        if ((a.y <= cy) == (b.y <= cy)) continue;
        const double x = a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y);
        crossings.emplace_back(x, b.y > a.y ? 1 : -1);
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      for (size_t k = 0; k + 1 < crossings.size(); ++k) {
        winding += crossings[k].second;
        if (winding == 0) continue;
        const int x1 = std::max(int(std::ceil(crossings[k].first - 0.5)), 0);
        const int x2 = std::min(int(std::ceil(crossings[k + 1].first - 0.5)) - 1, s.width() - 1);
        if (x1 > x2) continue;
        std::fill(s.Row(y) + x1, s.Row(y) + x2 + 1, fill);
        s.Touch(x1, y, x2, y);
      }
    }
  }
  // The outline: a square brush of the pen's width along every edge.
  const int w = std::max(s.penWidth, 1);
  const int lo = -(w - 1) / 2;
  const uint32_t pen = s.penColour.Packed();
  for (int i = 0; i < count; ++i) {
    const Point a = points[i], b = points[(i + 1) % count];
    s.Touch(std::min(a.x, b.x) + lo, std::min(a.y, b.y) + lo, std::max(a.x, b.x) + lo + w - 1,
            std::max(a.y, b.y) + lo + w - 1);
    Trace(a.x, a.y, b.x, b.y, true, [&](int x, int y) {
      for (int oy = 0; oy < w; ++oy)
        for (int ox = 0; ox < w; ++ox)
          if (s.Contains(x + lo + ox, y + lo + oy)) s.Row(y + lo + oy)[x + lo + ox] = pen;
    });
  }
}

}  // namespace marule
