#include "draw/ttf/font_files.h"

#include <fontconfig/fontconfig.h>

#include <string>
#include <utility>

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

FontFiles FindFontFiles() {
  FontFiles files;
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
        files.text = file;
        files.textCoversJapanese = true;
        break;
      }
    }
    if (files.text.empty()) files.text = fallback;
    // Figures read as a game score: plain zeros, equal cells, strokes as heavy as the
    // text's, and narrow enough for six of them and their tremble right of the board.
    // IPA Gothic's half-width figures (slashed zeros, lighter) where that face is missing.
    for (const char* face : {"Roboto Condensed", "IPAGothic"}) {
      if (std::string file = FamilyFile(config, face); !file.empty()) {
        files.figures = std::move(file);
        break;
      }
    }
    if (files.figures.empty()) files.figures = files.text;
    // The English texts: Roboto, of the figures' family, as open and as heavy as the
    // Japanese face at the menus' sizes and narrow enough for the narration's lines.
    files.latin = FamilyFile(config, "Roboto");
    FcConfigDestroy(config);
  }
  return files;
}

}  // namespace marule
