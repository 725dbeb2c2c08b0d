// Drawing recorded instead of done: a display list holds a frame's drawing as small
// commands, in order, each with the box it may write on and a digest of everything that
// decides its pixels. It draws nothing while it is recorded; played back, through the
// target's clip, it draws what the same calls on the target would have drawn. The
// compositor (compositor.h) plays a list back only where it differs from the last one.
//
// The recording calls are the drawing vocabulary of surface.h, with a list in place of
// the surface, so that code written for the one reads the same for the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "draw/surface.h"
#include "draw/text.h"

namespace marule {

// A source picture is known by its address and its count of writes, a font by its
// address: the pictures and fonts a frame draws from live as long as the screens that
// draw it.
struct DrawCommand {
  enum class Kind : uint8_t { Fill, Line, Copy, Polygon, Text };
  Kind kind = Kind::Fill;
  Rop rop = Rop::Copy;  // Copy
  // Fill, Line: the two corners or ends, as given. Copy: the destination corner, the
  // width and the height. Text: the corner of the text cell, the size in points.
  int32_t a = 0, b = 0, c = 0, d = 0;
  int32_t sx = 0, sy = 0;           // Copy: the source corner
  Rgb colour{};                     // Fill, Line, Text
  PolygonPen pen{};                 // Polygon
  const Surface* source = nullptr;  // Copy: read when played back (not owned)
  uint64_t sourceVersion = 0;       // Copy: the source's count of writes when recorded
  TextRenderer* text = nullptr;     // Text: the font that draws it (not owned)
  uint32_t first = 0, count = 0;    // Polygon: its points; Text: its bytes (in the list)
  Rect bounds{};                    // what it may write on, within the target
  uint64_t digest = 0;              // of everything that decides its pixels
};

class DisplayList {
 public:
  // Starts a new recording for drawing on `target` (which it only remembers, to clip the
  // commands' boxes to it and to tell when a copy reads it). The pen stays as it was:
  // like a surface's, it persists from call to call and from frame to frame.
  void Begin(const Surface& target);

  const std::vector<DrawCommand>& commands() const { return commands_; }
  const Surface* target() const { return target_; }
  // Some copy reads the target itself, so what it draws depends on all that went before,
  // anywhere on the picture.
  bool readsTarget() const { return readsTarget_; }

  // Draws command `index` on `target`, through its clip.
  void Play(size_t index, Surface& target) const;
  // Draws every command, in order, through the target's clip.
  void PlayAll(Surface& target) const;

  // Recording (see the free functions below, which mirror surface.h).
  void AddFill(int x1, int y1, int x2, int y2, Rgb colour);
  void AddLine(int x1, int y1, int x2, int y2, Rgb colour);
  void AddCopy(int dx, int dy, int w, int h, const Surface& src, int sx, int sy, Rop rop);
  void AddPolygon(const Point* points, int count);
  void AddText(TextRenderer& text, std::string_view s, int x, int y, Rgb colour, int size);

  // Polygon drawing settings, as a surface's.
  int PenWidth = 1;
  Rgb PenColour;
  Rgb FillColour;
  bool FillSolid = false;

 private:
  // Keeps a command whose box reaches the target, its digest finished; drops the rest,
  // which would draw nothing.
  void Add(DrawCommand command, Rect bounds);

  const Surface* target_ = nullptr;
  Rect targetBounds_;
  bool readsTarget_ = false;
  std::vector<DrawCommand> commands_;
  // The polygons' points and the texts' bytes, one after another; kept between frames,
  // like the commands, so that a frame allocates nothing once the first ones are done.
  std::vector<Point> points_;
  std::string bytes_;
};

// Recorded drawing, as the same calls on a surface (surface.h, text.h) would draw.
inline void FillBox(DisplayList& list, int x1, int y1, int x2, int y2, Rgb colour) {
  list.AddFill(x1, y1, x2, y2, colour);
}
void BoxOutline(DisplayList& list, int x1, int y1, int x2, int y2, Rgb colour);
inline void Line(DisplayList& list, int x1, int y1, int x2, int y2, Rgb colour) {
  list.AddLine(x1, y1, x2, y2, colour);
}
inline void BlockCopy(DisplayList& list, int dx, int dy, int w, int h, const Surface& src, int sx,
                      int sy, Rop rop = Rop::Copy) {
  list.AddCopy(dx, dy, w, h, src, sx, sy, rop);
}
inline void Polygon(DisplayList& list, const Point* points, int count) {
  list.AddPolygon(points, count);
}
// TextRenderer::Draw, recorded.
inline void DrawText(DisplayList& list, TextRenderer& text, std::string_view s, int x, int y,
                     Rgb colour, int size) {
  list.AddText(text, s, x, y, colour, size);
}

}  // namespace marule
