// The desktop's text: a Japanese-capable font, found as the system finds fonts
// (font_files.h), rendered with SDL_ttf. Figures come from a face of their own (see
// FontGlyphs::digitFontFile), and so do the translations (texts holding kLatinFaceMark,
// see FontGlyphs::latinFontFile).
//
// src/draw/ttf/ includes the drawing layer only, and links fontconfig and SDL_ttf.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "draw/text.h"

typedef struct _TTF_Font TTF_Font;

namespace marule {

class FontGlyphs final : public GlyphSource {
 public:
  // Finds the fonts; a missing Japanese font is warned about once on standard error.
  FontGlyphs();
  ~FontGlyphs() override;
  FontGlyphs(const FontGlyphs&) = delete;
  FontGlyphs& operator=(const FontGlyphs&) = delete;

  TextMask RenderString(std::string_view text, int size) override;
  Glyph RenderFigure(char c, int size) override;

  const std::string& fontFile() const { return fontFile_; }
  const std::string& digitFontFile() const { return digitFontFile_; }
  const std::string& latinFontFile() const { return latinFontFile_; }
  bool coversJapanese() const { return coversJapanese_; }

 private:
  enum class Face : uint8_t { Text, Figures, Latin };
  TTF_Font* Font(int size, Face face);
  TextMask Render(std::string_view text, int size, Face face);

  std::string fontFile_;
  bool coversJapanese_ = false;
  bool ttfReady_ = false;
  // Figures come from a face of their own (see the constructor).
  std::string digitFontFile_;
  // The translations' face; the text face where it is missing, said once when first used.
  std::string latinFontFile_;
  bool latinWarned_ = false;
  std::map<std::pair<int, Face>, TTF_Font*> fonts_;
};

// The text renderer of the desktop: the fonts, and the cache over them.
using FontText = SourcedText<FontGlyphs>;

}  // namespace marule
