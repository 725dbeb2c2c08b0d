#include "draw/ttf/font_glyphs.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <vector>

#include "draw/ttf/font_files.h"

namespace marule {

FontGlyphs::FontGlyphs() {
  const FontFiles files = FindFontFiles();
  fontFile_ = files.text;
  coversJapanese_ = files.textCoversJapanese;
  digitFontFile_ = files.figures;
  latinFontFile_ = files.latin;
  // Without any font nothing at all is drawn, not a menu text nor a score: say so.
  if (fontFile_.empty())
    std::fprintf(stderr,
                 "marule: no font found at all (install fonts-ipafont-gothic, and "
                 "fonts-roboto-unhinted for the scores); no text can be drawn\n");
  else if (!coversJapanese_)
    std::fprintf(stderr,
                 "marule: no Japanese font found (install fonts-ipafont-gothic); "
                 "menu texts will not show properly\n");
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_)
    std::fprintf(stderr, "marule: cannot start SDL_ttf: %s; no text can be drawn\n",
                 TTF_GetError());
}

FontGlyphs::~FontGlyphs() {
  for (auto& [size, font] : fonts_)
    if (font) TTF_CloseFont(font);
  if (ttfReady_) TTF_Quit();
}

TTF_Font* FontGlyphs::Font(int size, Face face) {
  auto it = fonts_.find({size, face});
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = nullptr;
  if (face == Face::Latin && latinFontFile_.empty()) {
    if (!latinWarned_)
      std::fprintf(stderr,
                   "marule: the English texts' font Roboto is missing (install "
                   "fonts-roboto-unhinted); they are set in %s\n",
                   fontFile_.c_str());
    latinWarned_ = true;
  }
  const std::string& file = face == Face::Figures                            ? digitFontFile_
                            : face == Face::Latin && !latinFontFile_.empty() ? latinFontFile_
                                                                             : fontFile_;
  if (ttfReady_ && !file.empty() && size > 0) {
    font = TTF_OpenFontDPI(file.c_str(), size, 96, 96);
    if (!font)
      std::fprintf(stderr, "marule: cannot open font %s: %s\n", file.c_str(), TTF_GetError());
    else
      TTF_SetFontKerning(font, 0);  // text is set glyph after glyph, without pair kerning
  }
  fonts_[{size, face}] = font;
  return font;
}

TextMask FontGlyphs::Render(std::string_view text, int size, Face face) {
  TextMask mask;
  TTF_Font* font = Font(size, face);
  if (!font || text.empty()) return mask;
  const std::string str(text);
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, str.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return mask;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!argb) return mask;
  SDL_LockSurface(argb);
  std::vector<uint8_t> coverage(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                        static_cast<size_t>(y) *
                                                            static_cast<size_t>(argb->pitch));
    for (int x = 0; x < argb->w; ++x)
      coverage[static_cast<size_t>(y) * static_cast<size_t>(argb->w) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(row[x] >> 24);
  }
  mask = TextMask::FromCoverage(coverage.data(), argb->w, argb->h);
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  // A translation stands on the line its Japanese stands on: the Latin face's taller
  // ascent would otherwise set it lower, past the bottom of the screen for the Esc hint.
  if (TTF_Font* japanese = face == Face::Latin ? Font(size, Face::Text) : nullptr)
    mask.top += TTF_FontAscent(japanese) - TTF_FontAscent(font);
  return mask;
}

TextMask FontGlyphs::RenderString(std::string_view text, int size) {
  if (text.find(kLatinFaceMark) == std::string_view::npos) return Render(text, size, Face::Text);
  std::string latin;
  for (size_t at = 0; at < text.size();) {
    const size_t mark = std::min(text.find(kLatinFaceMark, at), text.size());
    latin.append(text.substr(at, mark - at));
    at = mark + kLatinFaceMark.size();
  }
  return Render(latin, size, Face::Latin);
}

Glyph FontGlyphs::RenderFigure(char c, int size) {
  Glyph glyph;
  glyph.mask = Render(std::string_view(&c, 1), size, Face::Figures);
  int minx, maxx, miny, maxy, advance = 0;
  if (TTF_Font* font = Font(size, Face::Figures);
      font && TTF_GlyphMetrics32(font, static_cast<unsigned char>(c), &minx, &maxx, &miny, &maxy,
                                 &advance) == 0)
    glyph.advance = advance;
  else
    glyph.advance = glyph.mask.left + glyph.mask.width;
  return glyph;
}

}  // namespace marule
