#include "app/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>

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

}  // namespace

TextRenderer::TextRenderer() {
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
      bool unused;
      std::string family;
      std::string file = MatchFont(config, face, &unused, &family);
      if (family != face) continue;
      digitFontFile_ = std::move(file);
      break;
    }
    if (digitFontFile_.empty()) digitFontFile_ = fontFile_;
    FcConfigDestroy(config);
  }
  if (!coversJapanese_)
    std::fprintf(stderr,
                 "marule: no Japanese font found (install fonts-ipafont-gothic); "
                 "menu texts will not show properly\n");
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) std::fprintf(stderr, "marule: cannot start SDL_ttf: %s\n", TTF_GetError());
}

TextRenderer::~TextRenderer() {
  for (auto& [size, font] : fonts_)
    if (font) TTF_CloseFont(font);
  if (ttfReady_) TTF_Quit();
}

TTF_Font* TextRenderer::Font(int size, bool digits) {
  auto it = fonts_.find({size, digits});
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = nullptr;
  const std::string& file = digits ? digitFontFile_ : fontFile_;
  if (ttfReady_ && !file.empty() && size > 0) {
    font = TTF_OpenFontDPI(file.c_str(), size, 96, 96);
    if (!font)
      std::fprintf(stderr, "marule: cannot open font %s: %s\n", file.c_str(), TTF_GetError());
    else
      TTF_SetFontKerning(font, 0);  // text is set glyph after glyph, without pair kerning
  }
  fonts_[{size, digits}] = font;
  return font;
}

TextMask TextRenderer::Render(std::string_view text, int size, bool digits) {
  TextMask mask;
  TTF_Font* font = Font(size, digits);
  if (!font || text.empty()) return mask;
  const std::string str(text);
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, str.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return mask;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!argb) return mask;
  SDL_LockSurface(argb);
  auto alpha = [argb](int x, int y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                        static_cast<size_t>(y) * argb->pitch);
    return static_cast<uint8_t>(row[x] >> 24);
  };
  // Keep only the box that holds ink: most of a text cell is empty ground.
  int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
  for (int y = 0; y < argb->h; ++y)
    for (int x = 0; x < argb->w; ++x)
      if (alpha(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 >= 0) {
    mask.left = x0;
    mask.top = y0;
    mask.width = x1 - x0 + 1;
    mask.height = y1 - y0 + 1;
    mask.coverage.resize(static_cast<size_t>(mask.width) * mask.height);
    for (int y = 0; y < mask.height; ++y)
      for (int x = 0; x < mask.width; ++x)
        mask.coverage[static_cast<size_t>(y) * mask.width + x] = alpha(x0 + x, y0 + y);
    // Runs of ink, bridging gaps of a few pixels where one run is cheaper than two.
    constexpr int kBridge = 4;
    for (int y = 0; y < mask.height; ++y) {
      mask.rowRuns.push_back(static_cast<uint32_t>(mask.runs.size()));
      const uint8_t* row = &mask.coverage[static_cast<size_t>(y) * mask.width];
      int x = 0;
      while (x < mask.width) {
        while (x < mask.width && row[x] == 0) ++x;
        if (x == mask.width) break;
        const int start = x;
        int end = x;  // one past the last ink so far
        while (x < mask.width) {
          if (row[x]) {
            end = ++x;
          } else if (x - end < kBridge) {
            ++x;
          } else {
            break;
          }
        }
        mask.runs.push_back({static_cast<uint16_t>(start), static_cast<uint16_t>(end - start)});
        x = end;
      }
    }
    mask.rowRuns.push_back(static_cast<uint32_t>(mask.runs.size()));
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return mask;
}

const TextMask& TextRenderer::CachedString(std::string_view text, int size) {
  Key key{std::string(text), size};
  auto it = strings_.find(key);
  if (it != strings_.end()) {
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
  }
  if (strings_.size() >= kMaxStrings) {
    strings_.erase(order_.back());
    order_.pop_back();
  }
  order_.push_front(key);
  auto [pos, inserted] =
      strings_.emplace(std::move(key), std::make_pair(Render(text, size), order_.begin()));
  return pos->second.first;
}

const TextRenderer::Glyph& TextRenderer::CachedGlyph(char c, int size) {
  auto it = glyphs_.find({c, size});
  if (it != glyphs_.end()) return it->second;
  Glyph glyph;
  glyph.mask = Render(std::string_view(&c, 1), size, true);
  int minx, maxx, miny, maxy, advance = 0;
  if (TTF_Font* font = Font(size, true);
      font && TTF_GlyphMetrics32(font, static_cast<unsigned char>(c), &minx, &maxx, &miny, &maxy,
                                 &advance) == 0)
    glyph.advance = advance;
  else
    glyph.advance = glyph.mask.left + glyph.mask.width;
  return glyphs_.emplace(std::make_pair(c, size), std::move(glyph)).first->second;
}

int TextRenderer::FiguresAdvance(std::string_view figures, int size) {
  int advance = 0;
  for (char c : figures) advance += CachedGlyph(c, size).advance;
  return advance;
}

void TextRenderer::Prewarm(std::string_view text, int size) {
  CachedString(text, size);
}

void TextRenderer::Draw(Surface& surface, std::string_view text, int x, int y, Rgb colour,
                        int size) {
  const bool numeric =
      !text.empty() && text.size() <= 16 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-';
      });
  if (!numeric) {
    BlendMask(surface, CachedString(text, size), x, y, colour);
    return;
  }
  for (char c : text) {
    const Glyph& glyph = CachedGlyph(c, size);
    BlendMask(surface, glyph.mask, x, y, colour);
    x += glyph.advance;
  }
}

void BlendMask(Surface& surface, const TextMask& mask, int x, int y, Rgb colour) {
  x += mask.left;
  y += mask.top;
  const int x0 = std::max(x, 0), x1 = std::min(x + mask.width, surface.width());
  const int y0 = std::max(y, 0), y1 = std::min(y + mask.height, surface.height());
  if (x0 >= x1) return;
  // Red and blue share one word as two 16-bit lanes, green takes another: each lane
  // holds ground * (255 - a) + colour * a, at most 255 * 255, then divides by 255 with
  // rounding. No branches, so the compiler can run the row in vector registers.
  const uint32_t colourRB = colour.Packed() & 0xFF00FFu, colourG = colour.g;
  for (int py = y0; py < y1; ++py) {
    const int row = py - y;
    const uint8_t* coverage = mask.coverage.data() + static_cast<size_t>(row) * mask.width;
    uint32_t* line = surface.Row(py);
    for (uint32_t r = mask.rowRuns[row]; r < mask.rowRuns[row + 1]; ++r) {
      const int from = std::max(x + mask.runs[r].start, x0);
      const int to = std::min(x + mask.runs[r].start + mask.runs[r].length, x1);
      const uint8_t* __restrict cov = coverage + (from - x);
      uint32_t* __restrict out = line + from;
      for (int i = 0, n = to - from; i < n; ++i) {
        const uint32_t a = cov[i], keep = 255 - a, d = out[i];
        uint32_t rb = (d & 0xFF00FFu) * keep + colourRB * a + 0x800080u;
        rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
        uint32_t g = ((d >> 8) & 0xFFu) * keep + colourG * a + 0x80u;
        g = ((g + (g >> 8)) >> 8) & 0xFFu;
        out[i] = rb | (g << 8);
      }
    }
  }
}

}  // namespace marule
