// Text on our surfaces: sizes in points at 96 DPI, glyphs only (the ground stays), the
// top-left of the text cell at (x, y).
//
// Screens draw through TextRenderer, the small interface. CachedText is the renderer every
// build uses: it keeps what a GlyphSource rendered as coverage masks and colours them at
// blit time, because rendering a string from a font costs far more than a frame allows.
// The desktop's source is a font library (draw/ttf/); the browser's is a file of masks
// baked from it at build time, so both draw the very same pixels.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "draw/surface.h"

namespace marule {

// A text holding this mark (the ASCII Shift Out control, which draws nothing) is set in the
// Latin face, the one the translations are drawn in; the rest in the game's own face. The
// mark itself is not drawn. Texts::tr() puts it in front of every translation.
inline constexpr std::string_view kLatinFaceMark = "\x0e";

// Coverage of rendered text, trimmed to its ink: (left, top) is where the kept box lies
// within the text cell.
struct TextMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // 0 = ground, 255 = glyph
  // The stretches of each row that hold ink (most of a line of text is gaps between
  // strokes): start and length within the row; rowRuns[y]..rowRuns[y + 1] index runs.
  struct Run {
    uint16_t start, length;
  };
  std::vector<Run> runs;
  std::vector<uint32_t> rowRuns;

  // Trims `width` x `height` coverage (row after row) to its ink and finds the runs.
  static TextMask FromCoverage(const uint8_t* coverage, int width, int height);
};

// One figure of a number, set on its own: its ink and how far it moves the pen, in px.
struct Glyph {
  TextMask mask;
  int advance = 0;
};

// The ink box of a text relative to its cell, and how far its pen moves, in px.
struct TextMetrics {
  int left = 0, top = 0, width = 0, height = 0;
  int advance = 0;
};

// Measure's ink box must hold every pixel Draw writes for the same text and size: a
// recorded frame (display_list.h) redraws a text only where that box says it lands. Text
// draws through the surface's clip.
class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  virtual void Draw(Surface& surface, std::string_view text, int x, int y, Rgb colour,
                    int size) = 0;
  // Renders ahead of time, so the first frames that show the text do not stutter.
  virtual void Prewarm(std::string_view text, int size) = 0;
  virtual TextMetrics Measure(std::string_view text, int size) = 0;
};

// Renders one string, or one figure, to coverage.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  virtual TextMask RenderString(std::string_view text, int size) = 0;
  // c is one of '0'..'9', '.', '-'.
  virtual Glyph RenderFigure(char c, int size) = 0;
};

// Strings of figures, points and minus signs (scores, times, the frame rate): they change
// every frame, so they are set figure by figure from cached glyphs instead of filling the
// string cache.
bool IsFigureString(std::string_view text);

class CachedText final : public TextRenderer {
 public:
  explicit CachedText(GlyphSource& source) : source_(source) {}

  void Draw(Surface& surface, std::string_view text, int x, int y, Rgb colour, int size) override;
  void Prewarm(std::string_view text, int size) override { StringMask(text, size); }
  TextMetrics Measure(std::string_view text, int size) override;

  const TextMask& StringMask(std::string_view text, int size);
  const Glyph& FigureGlyph(char c, int size);
  size_t cachedStrings() const { return strings_.size(); }

 private:
  struct Key {
    std::string text;
    int size;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<std::string>()(k.text) * 31u + static_cast<size_t>(k.size);
    }
  };

  GlyphSource& source_;
  // Least recently used strings leave the cache first once it is full.
  static constexpr size_t kMaxStrings = 1024;
  std::list<Key> order_;
  std::unordered_map<Key, std::pair<TextMask, std::list<Key>::iterator>, KeyHash> strings_;
  std::map<std::pair<char, int>, Glyph> glyphs_;
};

// Blends a coverage mask in one colour onto a surface, clipped.
void BlendMask(Surface& surface, const TextMask& mask, int x, int y, Rgb colour);

// A text renderer that owns its glyph source and the cache over it: FontText on the
// desktop (draw/ttf/), BakedText in the browser and the runner under node (draw/baked/).
template <typename Source>
class SourcedText final : public TextRenderer {
 public:
  SourcedText() : cache_(glyphs_) {}
  void Draw(Surface& surface, std::string_view text, int x, int y, Rgb colour, int size) override {
    cache_.Draw(surface, text, x, y, colour, size);
  }
  void Prewarm(std::string_view text, int size) override { cache_.Prewarm(text, size); }
  TextMetrics Measure(std::string_view text, int size) override {
    return cache_.Measure(text, size);
  }

  Source& glyphs() { return glyphs_; }
  CachedText& cache() { return cache_; }

 private:
  Source glyphs_;
  CachedText cache_;
};

}  // namespace marule
