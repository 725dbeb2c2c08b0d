#include "draw/ttf/font_glyphs.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <vector>

namespace marule {

namespace {

// A few characters every screen of the game uses: kana, kanji and full-width forms.
constexpr FcChar32 kJapaneseProbe[] = {0x30B2, 0x30FC, 0x30E0, 0x958B, 0x8A2D,
                                       0x5B9A, 0x3053, 0x3002, 0xFF08, 0xFF61};

bool CoversJapanese(FcPattern* font) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  for (FcChar32 c : kJapaneseProbe)
    if (!FcCharSetHasChar(charset, c)) return false;
  return true;
}

// The file of the best font for a fontconfig pattern, and whether it draws Japanese.
std::string MatchFont(FcConfig* config, const char* pattern, bool* japanese,
                      std::string* family = nullptr) {
  std::string file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return file;
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pat, &result);
  if (match) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = reinterpret_cast<const char*>(path);
    *japanese = CoversJapanese(match);
    FcChar8* name = nullptr;
    if (family && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      *family = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}

// The file of the regular face of `family`; empty when fontconfig offers another family.
std::string FamilyFile(FcConfig* config, const char* family) {
  bool unused;
  std::string found;
  std::string file = MatchFont(config, family, &unused, &found);
  return found == family ? file : std::string();
}

}  // namespace

FontGlyphs::FontGlyphs() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config) {
    // fontconfig answers every query with some font, DejaVu when nothing Japanese is
    // installed, which draws boxes: check what it hands back.
    std::string fallback;
    for (const char* pattern : {"IPAPGothic", "IPAGothic", ":lang=ja", "sans-serif"}) {
      bool japanese = false;
      std::string file = MatchFont(config, pattern, &japanese);
      if (file.empty()) continue;
      if (fallback.empty()) fallback = file;
      if (japanese) {
        fontFile_ = file;
        coversJapanese_ = true;
        break;
      }
    }
    if (fontFile_.empty()) fontFile_ = fallback;
    // Figures read as a game score: plain zeros, equal cells, strokes as heavy as the
    // text's, and narrow enough for six of them and their tremble right of the board.
    // IPA Gothic's half-width figures (slashed zeros, lighter) where that face is missing.
    for (const char* face : {"Roboto Condensed", "IPAGothic"}) {
      if (std::string file = FamilyFile(config, face); !file.empty()) {
        digitFontFile_ = std::move(file);
        break;
      }
    }
    if (digitFontFile_.empty()) digitFontFile_ = fontFile_;
    // The English texts: Roboto, of the figures' family, as open and as heavy as the
    // Japanese face at the menus' sizes and narrow enough for the narration's lines.
    latinFontFile_ = FamilyFile(config, "Roboto");
    FcConfigDestroy(config);
  }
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
