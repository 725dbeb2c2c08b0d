#include "draw/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace marule {

namespace {

// What an operation of the learning pass says it is: a digest of its kind and figures.
constexpr uint64_t kFillDigest = 0x46494c4c, kLineDigest = 0x4c494e45, kCopyDigest = 0x434f5059,
                   kPolygonDigest = 0x504f4c59, kSetDigest = 0x534554;

// Folds figures into a digest.
uint64_t Digest(uint64_t kind, std::initializer_list<int> figures) {
  for (const int f : figures) kind = Mix(kind, static_cast<uint32_t>(f));
  return kind;
}

// In the learning pass an operation only says what it is and where it lands.
bool Learned(Surface& s, int x1, int y1, int x2, int y2, uint64_t what) {
  if (!s.Tiles || s.Tiles->pass() != FrameTiles::Pass::Learn) return false;
  s.Tiles->Note(x1, y1, x2, y2, what);
  return true;
}

}  // namespace

void TouchDrawn(Surface& s, int x1, int y1, int x2, int y2) {
  if (!s.Tiles) s.Touch(x1, y1, x2, y2);
}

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

void Damage::MarkWithin(int x1, int y1, int x2, int y2, const Damage& allowed) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width_ - 1);
  y2 = std::min(y2, height_ - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int row = y1 / kTileHeight; row <= y2 / kTileHeight; ++row)
    for (int c = x1 / kTileWidth; c <= x2 / kTileWidth; ++c)
      tiles_[Index(c, row)] |= allowed.tiles_[Index(c, row)];
}

void FrameTiles::BeginLearning(int width, int height, bool untouched) {
  pass_ = Pass::Learn;
  drawAll_ = !untouched || width != width_ || height != height_;
  width_ = width;
  height_ = height;
  drawn_.Reset(width, height);
  digests_.assign(
      static_cast<size_t>(drawn_.tileColumns()) * static_cast<size_t>(drawn_.tileRows()), 0);
  if (lastDigests_.size() != digests_.size()) {
    lastDigests_.assign(digests_.size(), 0);
    drawAll_ = true;
  }
}

void FrameTiles::Note(int x1, int y1, int x2, int y2, uint64_t what) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width_ - 1);
  y2 = std::min(y2, height_ - 1);
  if (x1 > x2 || y1 > y2) return;
  const size_t columns = static_cast<size_t>(drawn_.tileColumns());
  for (int row = y1 / Damage::kTileHeight; row <= y2 / Damage::kTileHeight; ++row)
    for (int c = x1 / Damage::kTileWidth; c <= x2 / Damage::kTileWidth; ++c) {
      // One multiply a tile: `what` is mixed already.
      uint64_t& d = digests_[static_cast<size_t>(row) * columns + static_cast<size_t>(c)];
      d = (d ^ what) * 0x9E3779B97F4A7C15u;
      d ^= d >> 29;
    }
}

void FrameTiles::BeginDrawing() {
  pass_ = Pass::Draw;
  const int columns = drawn_.tileColumns(), rows = drawn_.tileRows();
  rowDrawn_.assign(static_cast<size_t>(rows), drawAll_ ? 1 : 0);
  if (!drawAll_) {
    drawn_.Clear();
    for (int row = 0; row < rows; ++row)
      for (int c = 0; c < columns; ++c) {
        const size_t i =
            static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(c);
        if (digests_[i] == lastDigests_[i]) continue;
        drawn_.MarkTile(c, row);
        rowDrawn_[static_cast<size_t>(row)] = 1;
      }
  }
  drawAll_ = false;
  lastDigests_.swap(digests_);
}

void FrameTiles::EndDrawing(Surface& surface) const {
  surface.TouchWithin(0, 0, surface.width() - 1, surface.height() - 1, drawn_);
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

Surface::Surface(const Surface& other) : pixels_(other.pixels_) {
  TakeSettingsOf(other);
  ResetDamage();
}

Surface& Surface::operator=(const Surface& other) {
  if (this == &other) return *this;
  TakeSettingsOf(other);
  pixels_ = other.pixels_;
  ResetDamage();
  return *this;
}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this == &other) return *this;
  TakeSettingsOf(other);
  pixels_ = std::move(other.pixels_);
  other.width_ = other.height_ = 0;
  other.ResetDamage();
  ResetDamage();
  return *this;
}

void Surface::TakeSettingsOf(const Surface& other) {
  PenWidth = other.PenWidth;
  PenColour = other.PenColour;
  FillColour = other.FillColour;
  FillSolid = other.FillSolid;
  width_ = other.width_;
  height_ = other.height_;
}

void Surface::ResetDamage() {
  damage_.Reset(width_, height_);
  ++version_;
}

void Surface::TakeDamage(Damage& into) const {
  into.Merge(damage_);
  damage_.Clear();
}

void Surface::Set(int x, int y, Rgb c) {
  if (!Contains(x, y)) return;
  if (Tiles) {
    if (Tiles->pass() == FrameTiles::Pass::Learn) {
      Tiles->Note(x, y, x, y, Mix(Digest(kSetDigest, {x, y}), c.Packed()));
      return;
    }
    if (!Tiles->Drawn(x, y)) return;
  }
  Row(y)[x] = c.Packed();
  Touch(x, y, x, y);
}

void Surface::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  ResetDamage();
}

void Surface::Clear(Rgb colour) {
  if (Tiles) {
    FillBox(*this, 0, 0, width_ - 1, height_ - 1, colour);
    return;
  }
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
  if (Learned(s, x1, y1, x2, y2, Mix(Digest(kFillDigest, {x1, y1, x2, y2}), p))) return;
  ForEachDrawnBox(s, x1, y1, x2, y2, [&](int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y) std::fill(s.Row(y) + left, s.Row(y) + right + 1, p);
  });
  TouchDrawn(s, x1, y1, x2, y2);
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
  const uint32_t p = colour.Packed();
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int right = std::max(x1, x2), bottom = std::max(y1, y2);
  if (Learned(s, left, top, right, bottom, Mix(Digest(kLineDigest, {x1, y1, x2, y2}), p))) return;
  Trace(x1, y1, x2, y2, false, [&](int x, int y) {
    if (s.Contains(x, y) && (!s.Tiles || s.Tiles->Drawn(x, y))) s.Row(y)[x] = p;
  });
  TouchDrawn(s, left, top, right, bottom);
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
  // The source is known by its address and its count of writes: the pictures a frame
  // reads live as long as the screens that draw it.
  const bool same = &dst == &src;
  if (dst.Tiles && dst.Tiles->pass() == FrameTiles::Pass::Learn) {
    uint64_t what = Digest(kCopyDigest, {dx, dy, w, h, sx, sy, static_cast<int>(rop)});
    what = Mix(Mix(what, reinterpret_cast<uintptr_t>(&src)), src.version());
    dst.Tiles->Note(dx, dy, dx + w - 1, dy + h - 1, what);
    // A copy of the picture onto itself reads what the frame drew before it, anywhere.
    if (same) dst.Tiles->DrawAll();
    return;
  }

  auto copyRow = [rop](const uint32_t* in, uint32_t* out, int n) {
    switch (rop) {
      case Rop::Copy:
        std::copy(in, in + n, out);
        break;
      case Rop::And:
        for (int x = 0; x < n; ++x) out[x] &= in[x];
        break;
      case Rop::Or:
        for (int x = 0; x < n; ++x) out[x] |= in[x];
        break;
    }
  };
  if (same) {
    // Onto itself (drawn whole in a frame's passes): the rows must be read before they
    // are overwritten, from the bottom up when moving down.
    const bool bottomUp = dy > sy;
    std::vector<uint32_t> rowCopy(static_cast<size_t>(w));
    for (int i = 0; i < h; ++i) {
      const int row = bottomUp ? h - 1 - i : i;
      const uint32_t* in = src.Row(sy + row) + sx;
      std::copy(in, in + w, rowCopy.begin());
      copyRow(rowCopy.data(), dst.Row(dy + row) + dx, w);
    }
  } else {
    ForEachDrawnBox(
        dst, dx, dy, dx + w - 1, dy + h - 1, [&](int left, int top, int right, int bottom) {
          for (int y = top; y <= bottom; ++y)
            copyRow(src.Row(sy + y - dy) + sx + left - dx, dst.Row(y) + left, right - left + 1);
        });
  }
  TouchDrawn(dst, dx, dy, dx + w - 1, dy + h - 1);
}

void Polygon(Surface& s, const Point* points, int count) {
  if (count < 2) return;
  const int w = std::max(s.PenWidth, 1);
  const int lo = -(w - 1) / 2;
  int left = points[0].x, top = points[0].y, right = left, bottom = top;
  for (int i = 1; i < count; ++i) {
    left = std::min(left, points[i].x);
    right = std::max(right, points[i].x);
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  left += lo;
  top += lo;
  right += lo + w - 1;
  bottom += lo + w - 1;
  if (s.Tiles && s.Tiles->pass() == FrameTiles::Pass::Learn) {
    uint64_t what = Digest(kPolygonDigest, {count, w, s.FillSolid ? 1 : 0});
    what = Mix(Mix(what, s.PenColour.Packed()), s.FillColour.Packed());
    for (int i = 0; i < count; ++i) what = Digest(what, {points[i].x, points[i].y});
    s.Tiles->Note(left, top, right, bottom, what);
    return;
  }
  if (s.FillSolid && count >= 3) {
    // Scanline fill by pixel centres, with the non-zero winding rule.
    int yMin = points[0].y, yMax = points[0].y;
    for (int i = 1; i < count; ++i) {
      yMin = std::min(yMin, points[i].y);
      yMax = std::max(yMax, points[i].y);
    }
    yMin = std::max(yMin, 0);
    yMax = std::min(yMax, s.height() - 1);
    std::vector<std::pair<double, int>> crossings;
    const uint32_t fill = s.FillColour.Packed();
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
        ForEachDrawnBox(s, x1, y, x2, y, [&](int from, int, int to, int) {
          std::fill(s.Row(y) + from, s.Row(y) + to + 1, fill);
        });
      }
    }
  }
  // The outline: a square brush of the pen's width along every edge.
  const uint32_t pen = s.PenColour.Packed();
  for (int i = 0; i < count; ++i) {
    const Point a = points[i], b = points[(i + 1) % count];
    Trace(a.x, a.y, b.x, b.y, true, [&](int x, int y) {
      for (int oy = 0; oy < w; ++oy)
        for (int ox = 0; ox < w; ++ox) {
          const int px = x + lo + ox, py = y + lo + oy;
          if (s.Contains(px, py) && (!s.Tiles || s.Tiles->Drawn(px, py))) s.Row(py)[px] = pen;
        }
    });
  }
  TouchDrawn(s, left, top, right, bottom);
}

}  // namespace marule
