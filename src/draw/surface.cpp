/*
 * Draws boxes, lines, block copies and polygons straight into a picture's array of pixels. A
 * drawing call cuts its area down to the clip, returns early when nothing is left, writes through
 * Row(), and then calls Touch() with the box it may have changed. Touch() adds to the damage marks
 * and raises the version, so a write without it goes unseen by those who follow either. Copying,
 * assigning and resizing replace the whole picture: the size must be set first, because the clip
 * and the marks are then laid out from it.
 */
#include "draw/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace marule {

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

// The pixel array moves over, so the source's size must drop to 0 x 0 with it, and its clip and
// marks follow; otherwise its old bounds would admit writes into an array it no longer has.
Surface& Surface::operator=(Surface&& other) noexcept {
  if (this == &other) return *this;
  TakeSettingsOf(other);
  pixels_ = std::move(other.pixels_);
  other.width_ = other.height_ = 0;
  other.ClearClip();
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
  ClearClip();
}

void Surface::ResetDamage() {
  damage_.Reset(width_, height_);
  // The count goes on from this surface's own value instead of taking the other's, so replacing
  // the picture cannot bring back a number a reader has already noted.
  ++version_;
}

void Surface::TakeDamage(Damage& into) const {
  into.Merge(damage_);
  // The version stays as it is: collecting the marks is not a write.
  damage_.Clear();
}

void Surface::Set(int x, int y, Rgb c) {
  if (x < clip_.x1 || x > clip_.x2 || y < clip_.y1 || y > clip_.y2) return;
  Row(y)[x] = c.Packed();
  Touch(x, y, x, y);
}

void Surface::Resize(int width, int height) {
  // A negative side becomes 0, which gives empty bounds (0 to -1), so clipped drawing then finds
  // nothing to write.
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  ClearClip();
  ResetDamage();
}

void Surface::Clear(Rgb colour) {
  FillBox(*this, 0, 0, width_ - 1, height_ - 1, colour);
}

void FillBox(Surface& s, int x1, int y1, int x2, int y2, Rgb colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Corners are put in order before clipping, since a reversed box would count as empty. For a
  // picture without pixels, Clear passes 0 to -1, which is swapped to -1 to 0 and still comes out
  // empty here.
  const Rect box = Rect{x1, y1, x2, y2}.Within(s.clip());
  if (box.Empty()) return;
  const uint32_t p = colour.Packed();
  for (int y = box.y1; y <= box.y2; ++y) std::fill(s.Row(y) + box.x1, s.Row(y) + box.x2 + 1, p);
  s.Touch(box);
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
  // err weighs the steps in x against those in y; one pass may take both, a diagonal step. From
  // (0, 0) to (3, 1), dx = 3, dy = -1 and err starts at 2: it plots (0, 0), (1, 0), (2, 1), then
  // reaches the end.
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

bool Inside(const Rect& r, int x, int y) {
  return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

}  // namespace

void Line(Surface& s, int x1, int y1, int x2, int y2, Rgb colour) {
  // Long axis-aligned lines are common (curtain, backdrop, stripes): fill them directly.
  if (x1 == x2) {
    if (y1 == y2) return;
    // Stops one pixel short of the end in either direction, as Trace does: from y 2 to 5 fills 2
    // to 4, from 5 to 2 fills 5 to 3.
    const int yEnd = y2 > y1 ? y2 - 1 : y2 + 1;
    FillBox(s, x1, y1, x1, yEnd, colour);
    return;
  }
  if (y1 == y2) {
    const int xEnd = x2 > x1 ? x2 - 1 : x2 + 1;
    FillBox(s, x1, y1, xEnd, y1, colour);
    return;
  }
  const Rect clip = s.clip();
  const Rect box =
      Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}.Within(clip);
  if (box.Empty()) return;
  const uint32_t p = colour.Packed();
  // The walk starts from the true end and tests each pixel, because starting at the clip's edge
  // could change the slope's steps, and a line redrawn through a small clip must match the whole
  // one.
  Trace(x1, y1, x2, y2, false, [&](int x, int y) {
    if (Inside(clip, x, y)) s.Row(y)[x] = p;
  });
  s.Touch(box);
}

void BlockCopy(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
               Rop rop) {
  // Clip against the source picture and the destination's clip, moving source and
  // destination together.
  const Rect clip = dst.clip();
  // How far the block starts before the source or the clip. With dx = -3, sx = 0, w = 10 and a
  // clip from 0, left is 3: the copy becomes dx = 0, sx = 3, w = 7.
  const int left = std::max({0, -sx, clip.x1 - dx}), top = std::max({0, -sy, clip.y1 - dy});
  dx += left;
  sx += left;
  w -= left;
  dy += top;
  sy += top;
  h -= top;
  w = std::min({w, src.width() - sx, clip.x2 + 1 - dx});
  h = std::min({h, src.height() - sy, clip.y2 + 1 - dy});
  if (w <= 0 || h <= 0) return;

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
  if (&dst == &src) {
    // Onto itself: the rows must be read before they are overwritten, from the bottom up
    // when moving down.
    const bool bottomUp = dy > sy;
    // Row order protects rows not yet read; this buffer protects a row shifted sideways onto
    // itself, where source and destination pixels overlap.
    std::vector<uint32_t> rowCopy(static_cast<size_t>(w));
    for (int i = 0; i < h; ++i) {
      const int row = bottomUp ? h - 1 - i : i;
      const uint32_t* in = src.Row(sy + row) + sx;
      std::copy(in, in + w, rowCopy.begin());
      copyRow(rowCopy.data(), dst.Row(dy + row) + dx, w);
    }
  } else {
    for (int row = 0; row < h; ++row) copyRow(src.Row(sy + row) + sx, dst.Row(dy + row) + dx, w);
  }
  dst.Touch(dx, dy, dx + w - 1, dy + h - 1);
}

Rect PolygonBounds(const PolygonPen& pen, const Point* points, int count) {
  if (count < 1) return {};
  const int w = std::max(pen.width, 1);
  // The brush's offset from its point; an even width leans right and down. Width 3 covers -1 to
  // +1, width 4 covers -1 to +2.
  const int lo = -(w - 1) / 2;
  Rect box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int i = 1; i < count; ++i) {
    box.x1 = std::min(box.x1, points[i].x);
    box.x2 = std::max(box.x2, points[i].x);
    box.y1 = std::min(box.y1, points[i].y);
    box.y2 = std::max(box.y2, points[i].y);
  }
  return {box.x1 + lo, box.y1 + lo, box.x2 + lo + w - 1, box.y2 + lo + w - 1};
}

void Polygon(Surface& s, const Point* points, int count) {
  Polygon(s, s.pen(), points, count);
}

void Polygon(Surface& s, const PolygonPen& pen, const Point* points, int count) {
  if (count < 2) return;
  const Rect clip = s.clip();
  const Rect box = PolygonBounds(pen, points, count).Within(clip);
  if (box.Empty()) return;
  if (pen.fillSolid && count >= 3) {
    // Scanline fill by pixel centres, with the non-zero winding rule. A row crosses at
    // most every edge once: the frames' squares keep that on the stack.
    using Crossing = std::pair<double, int>;
    Crossing few[8];
    std::vector<Crossing> many(count > 8 ? static_cast<size_t>(count) : 0);
    Crossing* crossings = count > 8 ? many.data() : few;
    const uint32_t fill = pen.fillColour.Packed();
    for (int y = box.y1; y <= box.y2; ++y) {
      const double cy = y + 0.5;
      int n = 0;
      for (int i = 0; i < count; ++i) {
        const Point a = points[i], b = points[(i + 1) % count];
        // Corners lie on whole numbers and cy on a half, so no corner falls on the scanline.
        // Horizontal edges are skipped here too, which keeps the division below from being by
        // zero.
        if ((a.y <= cy) == (b.y <= cy)) continue;
        const double x = a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y);
        crossings[n++] = {x, b.y > a.y ? 1 : -1};
      }
      std::sort(crossings, crossings + n);
      int winding = 0;
      for (int k = 0; k + 1 < n; ++k) {
        winding += crossings[k].second;
        if (winding == 0) continue;
        // A pixel belongs to the span when its centre is at or past the left crossing and before
        // the right one: crossings at 2.0 and 5.0 fill 2 to 4, so neighbouring spans never share a
        // pixel.
        const int x1 = std::max(int(std::ceil(crossings[k].first - 0.5)), clip.x1);
        const int x2 = std::min(int(std::ceil(crossings[k + 1].first - 0.5)) - 1, clip.x2);
        if (x1 <= x2) std::fill(s.Row(y) + x1, s.Row(y) + x2 + 1, fill);
      }
    }
  }
  // The outline: a square brush of the pen's width along every edge. An edge whose brush
  // cannot reach the clip is not traced at all.
  const int w = std::max(pen.width, 1);
  const int lo = -(w - 1) / 2;
  const uint32_t colour = pen.colour.Packed();
  for (int i = 0; i < count; ++i) {
    const Point a = points[i], b = points[(i + 1) % count];
    const Point edge[2] = {a, b};
    if (PolygonBounds(pen, edge, 2).Within(clip).Empty()) continue;
    // Drawn after the fill, so the pen lies on top. The end point is included, so that an edge of
    // no length still stamps one brush.
    Trace(a.x, a.y, b.x, b.y, true, [&](int x, int y) {
      const Rect brush = Rect{x + lo, y + lo, x + lo + w - 1, y + lo + w - 1}.Within(clip);
      if (brush.Empty()) return;
      for (int py = brush.y1; py <= brush.y2; ++py)
        std::fill(s.Row(py) + brush.x1, s.Row(py) + brush.x2 + 1, colour);
    });
  }
  s.Touch(box);
}

}  // namespace marule
