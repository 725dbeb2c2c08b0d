// The font files the desktop's text is set in, as the system's catalogue of fonts names
// them: each system asks its own (font_files_linux.cpp: fontconfig, ...).
#pragma once

#include <string>

namespace marule {

struct FontFiles {
  // The texts' face: one that draws Japanese where one is installed, else the best the
  // system offers; empty when it offers none at all.
  std::string text;
  bool textCoversJapanese = false;
  // The scores' figures: plain zeros, equal cells, as heavy as the text; `text` at worst.
  std::string figures;
  // The English texts' face (Roboto); empty where it is missing.
  std::string latin;
};

FontFiles FindFontFiles();

}  // namespace marule
