// Text without a font library: coverage masks rendered ahead of time by the desktop's
// glyph source and kept in a file, read back as a GlyphSource. The browser draws with it,
// and so does the headless runner under node, so their text is the desktop's to the pixel.
//
// The file: "MRLTEXT1", the number of entries (u32), then per entry its kind (u8: 0 a
// string, 1 a figure), size in points (u8), text length (u16) and text, the figure's
// advance (i16), the mask's left, top (i16), width, height (u16), and its coverage, row
// after row, as pairs of varints (a run of empty pixels, a count of inked pixels) each
// followed by the inked pixels' bytes. Numbers are little-endian.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draw/text.h"

namespace marule {

class BakedGlyphs final : public GlyphSource {
 public:
  // Reads a bake; false with a reason (and nothing kept) when it is not a whole one.
  bool Load(std::span<const uint8_t> bytes, std::string* why);
  // Reads the bake `file` of the data folder `folder`, as every data file is read (see
  // files/data_file.h); false with a reason when the file cannot be read either.
  bool LoadFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                std::string* why);

  // Baked text; a string or figure the bake lacks renders as nothing.
  TextMask RenderString(std::string_view text, int size) override;
  Glyph RenderFigure(char c, int size) override;

  bool HasString(std::string_view text, int size) const;
  bool HasFigure(char c, int size) const;
  size_t strings() const { return strings_.size(); }
  // The baked strings and their sizes.
  std::vector<std::pair<std::string, int>> StringKeys() const;
  size_t figures() const { return figures_.size(); }
  // Called with each string or figure asked for that the bake lacks (once each).
  void (*onMissing)(std::string_view text, int size) = nullptr;
  // The usual onMissing: a line on standard error naming the text and its size.
  static void WarnMissing(std::string_view text, int size);

  // Adds entries, for the tool that bakes them.
  void AddString(std::string_view text, int size, TextMask mask);
  void AddFigure(char c, int size, Glyph glyph);
  std::vector<uint8_t> Serialise() const;

 private:
  std::map<std::pair<std::string, int>, TextMask> strings_;
  std::map<std::pair<char, int>, Glyph> figures_;
  std::map<std::pair<std::string, int>, bool> missed_;
};

// The text renderer over a bake: the browser's, and the headless runner's under node.
using BakedText = SourcedText<BakedGlyphs>;

}  // namespace marule
