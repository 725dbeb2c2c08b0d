// Text on our surfaces: a Japanese-capable font found through fontconfig, sizes in
// points at 96 DPI, glyphs only (the ground stays), top-left of the text cell at (x, y).
//
// Rendering a string with SDL_ttf costs far more than a frame allows when done every
// frame, so rendered text is cached as coverage masks by (text, size) and coloured at
// blit time. Strings of digits and points (scores, times, the frame rate) change every
// frame; they are composed from cached glyphs instead of filling the cache.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/surface.h"

typedef struct _TTF_Font TTF_Font;

namespace marule {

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
};

class TextRenderer {
 public:
  // Finds the font; a missing Japanese font is warned about once on standard error.
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  void Draw(Surface& surface, std::string_view text, int x, int y, Rgb colour, int size);
  // Renders into the cache ahead of time, so the first frames do not stutter.
  void Prewarm(std::string_view text, int size);
  // How far a run of figures ("0".."9", ".", "-") moves the pen: where text set after
  // the figures of a number starts.
  int FiguresAdvance(std::string_view figures, int size);

  const std::string& fontFile() const { return fontFile_; }
  bool coversJapanese() const { return coversJapanese_; }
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
  struct Glyph {
    TextMask mask;
    int advance = 0;
  };

  TTF_Font* Font(int size, bool digits = false);
  TextMask Render(std::string_view text, int size, bool digits = false);
  const TextMask& CachedString(std::string_view text, int size);
  const Glyph& CachedGlyph(char c, int size);

  std::string fontFile_;
  bool coversJapanese_ = false;
  bool ttfReady_ = false;
  // Figures come from a face of their own (see the constructor).
  std::string digitFontFile_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;

  // Least recently used strings leave the cache first once it is full.
  static constexpr size_t kMaxStrings = 1024;
  std::list<Key> order_;
  std::unordered_map<Key, std::pair<TextMask, std::list<Key>::iterator>, KeyHash> strings_;
  std::map<std::pair<char, int>, Glyph> glyphs_;
};

// Blends a coverage mask in one colour onto a surface, clipped.
void BlendMask(Surface& surface, const TextMask& mask, int x, int y, Rgb colour);

}  // namespace marule
