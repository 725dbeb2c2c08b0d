/*
 * Records drawing calls as commands instead of running them, each with its clipped box and a
 * digest of what it draws, so that frames can be compared and replayed in part. Begin fixes the
 * target and empties the list, the calls for each kind of drawing build a command and pass it
 * through Add, and Play or PlayAll draws them later. Polygon points and text bytes sit in two
 * shared buffers that commands refer to by index, while source surfaces and text renderers are
 * held by pointer and must live until playback is over.
 */
#include "draw/display_list.h"

#include <algorithm>
#include <functional>

namespace marule {

namespace {

// Folds a value into a digest (the mixing step of splitmix64). Equal digests are taken
// to mean equal drawing: 64 bits make a false match too rare to matter.
constexpr uint64_t Mix(uint64_t digest, uint64_t value) {
  uint64_t z = digest + 0x9E3779B97F4A7C15u + value;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// Addresses tell objects apart only while they live, so these digests mean something only within
// one run.
uint64_t Mix(uint64_t digest, const void* address) {
  return Mix(digest, uint64_t{reinterpret_cast<uintptr_t>(address)});
}

// Two figures in one value to mix.
constexpr uint64_t Pair(uint32_t high, uint32_t low) {
  return uint64_t{high} << 32 | low;
}
// Going through uint32_t keeps a negative low figure from spreading its sign over the high one.
constexpr uint64_t Pair(int32_t high, int32_t low) {
  return Pair(static_cast<uint32_t>(high), static_cast<uint32_t>(low));
}

Rect Corners(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

}  // namespace

void DisplayList::Begin(const Surface& target) {
  target_ = &target;
  targetBounds_ = target.Bounds();
  readsTarget_ = false;
  commands_.clear();
  points_.clear();
  bytes_.clear();
}

// Drops what lies wholly outside the target. The digest takes the command's figures as given, not
// the clipped box.
void DisplayList::Add(DrawCommand command, Rect bounds) {
  command.bounds = bounds.Within(targetBounds_);
  if (command.bounds.Empty()) return;
  const uint32_t kind =
      uint32_t{static_cast<uint8_t>(command.kind)} << 8 | static_cast<uint8_t>(command.rop);
  uint64_t digest = Mix(Pair(kind, command.colour.Packed()), Pair(command.a, command.b));
  digest = Mix(digest, Pair(command.c, command.d));
  switch (command.kind) {
    case DrawCommand::Kind::Copy:
      digest = Mix(Mix(digest, Pair(command.sx, command.sy)), command.source);
      // Without the version, a source written on since the last frame would give the same digest,
      // as its address and block are unchanged.
      digest = Mix(digest, command.sourceVersion);
      break;
    case DrawCommand::Kind::Polygon: {
      const PolygonPen& pen = command.pen;
      digest = Mix(digest, Pair(pen.width, pen.fillSolid ? 1 : 0));
      digest = Mix(digest, Pair(pen.colour.Packed(), pen.fillColour.Packed()));
      // Mixes the points themselves, not their index, which shifts when an earlier polygon comes
      // or goes.
      for (uint32_t i = 0; i < command.count; ++i) {
        const Point& p = points_[command.first + i];
        digest = Mix(digest, Pair(p.x, p.y));
      }
      break;
    }
    case DrawCommand::Kind::Text:
      digest = Mix(Mix(digest, command.text),
                   uint64_t{std::hash<std::string_view>()(
                       std::string_view(bytes_).substr(command.first, command.count))});
      break;
    case DrawCommand::Kind::Fill:
    case DrawCommand::Kind::Line:
      break;
  }
  command.digest = digest;
  commands_.push_back(command);
}

void DisplayList::AddFill(int x1, int y1, int x2, int y2, Rgb colour) {
  Add({.kind = DrawCommand::Kind::Fill, .a = x1, .b = y1, .c = x2, .d = y2, .colour = colour},
      Corners(x1, y1, x2, y2));
}

void BoxOutline(DisplayList& list, int x1, int y1, int x2, int y2, Rgb colour) {
  // Its four sides, as the surface's outline draws them: each side lands on its own tiles.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  list.AddFill(x1, y1, x2, y1, colour);
  list.AddFill(x1, y2, x2, y2, colour);
  list.AddFill(x1, y1, x1, y2, colour);
  list.AddFill(x2, y1, x2, y2, colour);
}

void DisplayList::AddLine(int x1, int y1, int x2, int y2, Rgb colour) {
  if (x1 == x2 && y1 == y2) return;  // a line without its end point has no pixel
  Add({.kind = DrawCommand::Kind::Line, .a = x1, .b = y1, .c = x2, .d = y2, .colour = colour},
      Corners(x1, y1, x2, y2));
}

void DisplayList::AddCopy(int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
                          Rop rop) {
  if (&src == target_) readsTarget_ = true;
  // The destination block, and within it only what lies over the source picture.
  const Rect block{dx, dy, dx + w - 1, dy + h - 1};
  // Where the source would lie if its (sx, sy) were put at (dx, dy). With dx 10, w 30, sx 4 and a
  // source 20 wide, the block spans 10..39 and the source 6..25, so the box is 10..25.
  const Rect overSource{dx - sx, dy - sy, dx - sx + src.width() - 1, dy - sy + src.height() - 1};
  Add({.kind = DrawCommand::Kind::Copy,
       .rop = rop,
       .a = dx,
       .b = dy,
       .c = w,
       .d = h,
       .sx = sx,
       .sy = sy,
       .source = &src,
       .sourceVersion = src.version()},
      block.Within(overSource));
}

void DisplayList::AddPolygon(const Point* points, int count) {
  if (count < 2) return;
  // The pen is copied from the current settings now, so changing them before playback does not
  // alter this polygon.
  const PolygonPen pen{PenWidth, PenColour, FillColour, FillSolid};
  const auto first = static_cast<uint32_t>(points_.size());
  points_.insert(points_.end(), points, points + count);
  Add({.kind = DrawCommand::Kind::Polygon,
       .pen = pen,
       .first = first,
       .count = static_cast<uint32_t>(count)},
      PolygonBounds(pen, points, count));
}

void DisplayList::AddText(TextRenderer& text, std::string_view s, int x, int y, Rgb colour,
                          int size) {
  const TextMetrics ink = text.Measure(s, size);
  // Returning before the append keeps text without ink out of bytes_.
  if (ink.width <= 0 || ink.height <= 0) return;
  const auto first = static_cast<uint32_t>(bytes_.size());
  bytes_.append(s);
  Add({.kind = DrawCommand::Kind::Text,
       .a = x,
       .b = y,
       .c = size,
       .colour = colour,
       .text = &text,
       .first = first,
       .count = static_cast<uint32_t>(s.size())},
      {x + ink.left, y + ink.top, x + ink.left + ink.width - 1, y + ink.top + ink.height - 1});
}

// The index must be below the number of commands. Views and pointers into the buffers are formed
// only here, since adding commands may move them.
void DisplayList::Play(size_t index, Surface& target) const {
  const DrawCommand& c = commands_[index];
  switch (c.kind) {
    case DrawCommand::Kind::Fill:
      FillBox(target, c.a, c.b, c.c, c.d, c.colour);
      break;
    case DrawCommand::Kind::Line:
      Line(target, c.a, c.b, c.c, c.d, c.colour);
      break;
    case DrawCommand::Kind::Copy:
      BlockCopy(target, c.a, c.b, c.c, c.d, *c.source, c.sx, c.sy, c.rop);
      break;
    case DrawCommand::Kind::Polygon:
      Polygon(target, c.pen, &points_[c.first], static_cast<int>(c.count));
      break;
    case DrawCommand::Kind::Text:
      c.text->Draw(target, std::string_view(bytes_).substr(c.first, c.count), c.a, c.b, c.colour,
                   c.c);
      break;
  }
}

// Keeps the recording order, as later commands may paint over earlier ones.
void DisplayList::PlayAll(Surface& target) const {
  for (size_t i = 0; i < commands_.size(); ++i) Play(i, target);
}

}  // namespace marule
