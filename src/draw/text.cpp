/*
 * Turns rendered coverage into trimmed masks with an index of their inked stretches, caches them
 * and blends them onto a surface. Draw and Measure split alike: a figure string is set glyph by
 * glyph with a moving pen, other text is one mask. Both go through StringMask and FigureGlyph,
 * which ask source_ on a miss, so measuring also fills the caches that drawing uses. BlendMask
 * walks the run index FromCoverage builds.
 */
#include "draw/text.h"

#include <algorithm>

namespace marule {

namespace {

// Where pixel (x, y) of a `width`-wide coverage map lies; none of the three is negative.
size_t CoverageAt(int x, int y, int width) {
  // Widened before multiplying, so a large map cannot overflow int.
  return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

}  // namespace

TextMask TextMask::FromCoverage(const uint8_t* coverage, int width, int height) {
  TextMask mask;
  auto alpha = [&](int x, int y) { return coverage[CoverageAt(x, y, width)]; };
  // Keep only the box that holds ink: most of a text cell is empty ground.
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (alpha(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  // x1 is still -1 when no pixel had ink: the mask stays 0 x 0 and rowRuns empty, so it must not
  // be indexed.
  if (x1 < 0) return mask;
  mask.left = x0;
  mask.top = y0;
  mask.width = x1 - x0 + 1;
  mask.height = y1 - y0 + 1;
  // Column 0 of the row past the last is height * width, the size needed.
  mask.coverage.resize(CoverageAt(0, mask.height, mask.width));
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      mask.coverage[CoverageAt(x, y, mask.width)] = alpha(x0 + x, y0 + y);
  // Runs of ink, bridging gaps of a few pixels where one run is cheaper than two.
  constexpr int kBridge = 4;
  for (int y = 0; y < mask.height; ++y) {
    // Blank rows get an entry too, equal to the next one, so row y's runs always end where those
    // of y + 1 begin.
    mask.rowRuns.push_back(static_cast<uint32_t>(mask.runs.size()));
    const uint8_t* row = &mask.coverage[CoverageAt(0, y, mask.width)];
    int x = 0;
    while (x < mask.width) {
      while (x < mask.width && row[x] == 0) ++x;
      if (x == mask.width) break;
      const int start = x;
      int end = x;  // one past the last ink so far
      // x - end counts the blanks since the last ink. With ink at 0 and 5, end is 1 and the blank
      // at 4 still passes (3 < 4), so one run of 6 results; with the next ink at 6, the blank at 5
      // stops it (4 < 4 fails) and the run is 1 long.
      while (x < mask.width) {
        if (row[x]) {
          end = ++x;
        } else if (x - end < kBridge) {
          ++x;
        } else {
          break;
        }
      }
      // Both values are stored in 16 bits, which bounds the row width a mask can describe. Blanks
      // after the last ink are left out.
      mask.runs.push_back({static_cast<uint16_t>(start), static_cast<uint16_t>(end - start)});
      x = end;
    }
  }
  // A closing entry, so that rowRuns[row + 1] exists for the last row.
  mask.rowRuns.push_back(static_cast<uint32_t>(mask.runs.size()));
  return mask;
}

bool IsFigureString(std::string_view text) {
  return !text.empty() && text.size() <= 16 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

const TextMask& CachedText::StringMask(std::string_view text, int size) {
  Key key{std::string(text), size};
  auto it = strings_.find(key);
  if (it != strings_.end()) {
    // Splicing moves the node to the front without invalidating the iterator the map holds.
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
  }
  if (strings_.size() >= kMaxStrings) {
    // The map entry goes first, since its key is read from the list node that pop_back destroys.
    strings_.erase(order_.back());
    order_.pop_back();
  }
  order_.push_front(key);
  auto [pos, inserted] = strings_.emplace(
      std::move(key), std::make_pair(source_.RenderString(text, size), order_.begin()));
  return pos->second.first;
}

// Nothing here evicts glyphs, and map nodes stay put, so the reference outlives later insertions.
const Glyph& CachedText::FigureGlyph(char c, int size) {
  auto it = glyphs_.find({c, size});
  if (it != glyphs_.end()) return it->second;
  return glyphs_.emplace(std::make_pair(c, size), source_.RenderFigure(c, size)).first->second;
}

void CachedText::Draw(Surface& surface, std::string_view text, int x, int y, Rgb colour, int size) {
  if (!IsFigureString(text)) {
    BlendMask(surface, StringMask(text, size), x, y, colour);
    return;
  }
  for (char c : text) {
    const Glyph& glyph = FigureGlyph(c, size);
    BlendMask(surface, glyph.mask, x, y, colour);
    x += glyph.advance;
  }
}

TextMetrics CachedText::Measure(std::string_view text, int size) {
  auto box = [](const TextMask& m, int dx) {
    return TextMetrics{dx + m.left, m.top, m.width, m.height, 0};
  };
  if (!IsFigureString(text)) {
    const TextMask& m = StringMask(text, size);
    TextMetrics metrics = box(m, 0);
    // A string's mask carries no pen advance, so the right edge of its ink stands in: left 2 and
    // width 30 give 32.
    metrics.advance = m.left + m.width;
    return metrics;
  }
  TextMetrics all;
  int pen = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (char c : text) {
    const Glyph& g = FigureGlyph(c, size);
    // A glyph without ink moves the pen but leaves the box alone. The first inked one sets the box
    // outright, as min with the initial 0 would stretch it to the cell's origin.
    if (g.mask.width > 0) {
      const TextMetrics b = box(g.mask, pen);
      x0 = any ? std::min(x0, b.left) : b.left;
      y0 = any ? std::min(y0, b.top) : b.top;
      x1 = any ? std::max(x1, b.left + b.width) : b.left + b.width;
      y1 = any ? std::max(y1, b.top + b.height) : b.top + b.height;
      any = true;
    }
    pen += g.advance;
  }
  if (any) all = TextMetrics{x0, y0, x1 - x0, y1 - y0, 0};
  all.advance = pen;
  return all;
}

void BlendMask(Surface& surface, const TextMask& mask, int x, int y, Rgb colour) {
  x += mask.left;
  y += mask.top;
  const Rect clip = surface.clip();
  // Corners are inclusive, hence the - 1 here and the box.x2 + 1 below, where `to` is exclusive.
  const Rect box = Rect{x, y, x + mask.width - 1, y + mask.height - 1}.Within(clip);
  if (box.Empty()) return;
  // Red and blue share one word as two 16-bit lanes, green takes another: each lane
  // holds ground * (255 - a) + colour * a, at most 255 * 255, then divides by 255 with
  // rounding. No branches, so the compiler can run the row in vector registers.
  const uint32_t colourRB = colour.Packed() & 0xFF00FFu, colourG = colour.g;
  for (int py = box.y1; py <= box.y2; ++py) {
    const size_t row = static_cast<size_t>(py - y);  // py >= box.y1 >= y
    const uint8_t* coverage = mask.coverage.data() + row * static_cast<size_t>(mask.width);
    uint32_t* line = surface.Row(py);
    for (uint32_t r = mask.rowRuns[row]; r < mask.rowRuns[row + 1]; ++r) {
      // A run wholly outside the clip gives to <= from, and the loop does nothing.
      const int from = std::max(x + mask.runs[r].start, box.x1);
      const int to = std::min(x + mask.runs[r].start + mask.runs[r].length, box.x2 + 1);
      const uint8_t* __restrict cov = coverage + (from - x);
      uint32_t* __restrict out = line + from;
      for (int i = 0, n = to - from; i < n; ++i) {
        const uint32_t a = cov[i], keep = 255 - a, d = out[i];
        uint32_t rb = (d & 0xFF00FFu) * keep + colourRB * a + 0x800080u;
        // Per lane, ground 100, colour 200 and a = 128 give 38300 + 128 = 38428; adding 38428 >> 8
        // = 150 and shifting again yields 150. A lane peaks at 65153 + 254, below 65536, so blue
        // never carries into red.
        rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
        uint32_t g = ((d >> 8) & 0xFFu) * keep + colourG * a + 0x80u;
        g = ((g + (g >> 8)) >> 8) & 0xFFu;
        out[i] = rb | (g << 8);
      }
    }
  }
  surface.Touch(box);
}

}  // namespace marule
