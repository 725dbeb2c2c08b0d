/*
 * Holds rendered text as coverage masks in two maps, one for strings and one for single figures,
 * and converts them to bytes and back. A bake is made with AddString and AddFigure followed by
 * Serialise; a program that draws calls Load or LoadFile first, and the Render methods then look
 * masks up by text and size. Writer and Reader handle the number formats, while WriteMask and
 * ReadMask mirror each other field by field, so neither can change alone. Load fills local maps
 * and moves them in only once the whole input has parsed.
 */
#include "draw/baked/baked_glyphs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "files/data_file.h"

namespace marule {

namespace {

constexpr char kMagic[8] = {'M', 'R', 'L', 'T', 'E', 'X', 'T', '1'};
// Limits far above anything the game draws: a damaged count or size is refused before
// anything is allocated for it.
constexpr uint32_t kMaxEntries = 1 << 16;
// Two sides at this limit multiply to 4096 * 4096 = 2^24, so width * height in ReadMask cannot
// wrap 32 bits; kMaxPixels then allows a quarter of that.
constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kMaxPixels = 1 << 22;

class Writer {
 public:
  void U8(uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02.
  void Varint(uint32_t v) {
    while (v >= 0x80) {
      U8((v & 0x7F) | 0x80);
      v >>= 7;
    }
    U8(v);
  }
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
  }
  std::vector<uint8_t> out;
};

// Every read fails at the end of the input instead of passing it. A failed read may already have
// taken some bytes, so callers give up rather than retry.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool U8(uint32_t* v) {
    if (pos_ >= bytes_.size()) return false;
    *v = bytes_[pos_++];
    return true;
  }
  bool U16(uint32_t* v) {
    uint32_t lo, hi;
    if (!U8(&lo) || !U8(&hi)) return false;
    *v = lo | (hi << 8);
    return true;
  }
  bool I16(int* v) {
    uint32_t u;
    if (!U16(&u)) return false;
    *v = static_cast<int16_t>(u);
    return true;
  }
  bool U32(uint32_t* v) {
    uint32_t lo, hi;
    if (!U16(&lo) || !U16(&hi)) return false;
    *v = lo | (hi << 16);
    return true;
  }
  bool Varint(uint32_t* v) {
    *v = 0;
    for (int shift = 0; shift < 32; shift += 7) {
      uint32_t b;
      if (!U8(&b)) return false;
      *v |= (b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Bytes(size_t n, const uint8_t** p) {
    // Subtracting cannot wrap, since pos_ stays at or below the size, whereas pos_ + n could.
    if (bytes_.size() - pos_ < n) return false;
    *p = bytes_.data() + pos_;
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

void WriteMask(Writer& w, const TextMask& m) {
  w.U16(static_cast<uint16_t>(m.left));
  w.U16(static_cast<uint16_t>(m.top));
  w.U16(static_cast<uint32_t>(m.width));
  w.U16(static_cast<uint32_t>(m.height));
  const std::vector<uint8_t>& c = m.coverage;
  size_t i = 0;
  // Runs go on over row ends. Coverage 0 0 0 9 8 0 becomes the pair 3, 2 with the bytes 9 8, then
  // the pair 1, 0. Each pass takes at least one pixel, so the loop ends.
  while (i < c.size()) {
    size_t zeros = 0;
    while (i + zeros < c.size() && c[i + zeros] == 0) ++zeros;
    size_t ink = 0;
    while (i + zeros + ink < c.size() && c[i + zeros + ink] != 0) ++ink;
    w.Varint(static_cast<uint32_t>(zeros));
    w.Varint(static_cast<uint32_t>(ink));
    w.Bytes(c.data() + i + zeros, ink);
    i += zeros + ink;
  }
}

bool ReadMask(Reader& r, TextMask* mask, std::string* why) {
  int left, top;
  uint32_t width, height;
  if (!r.I16(&left) || !r.I16(&top) || !r.U16(&width) || !r.U16(&height))
    return *why = "it ends inside an entry", false;
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    return *why = "an entry is larger than any text", false;
  std::vector<uint8_t> coverage(width * height);
  size_t filled = 0;
  // The vector starts at zero, so empty pixels are only skipped. A pair 0, 0 fills nothing but
  // still uses up input, so the loop cannot run for ever.
  while (filled < coverage.size()) {
    uint32_t zeros, ink;
    const uint8_t* bytes;
    if (!r.Varint(&zeros) || !r.Varint(&ink)) return *why = "it ends inside an entry", false;
    // The order of the tests matters: the second subtraction is reached only when zeros fits, so
    // it cannot wrap.
    if (zeros > coverage.size() - filled || ink > coverage.size() - filled - zeros)
      return *why = "an entry's coverage runs past its size", false;
    filled += zeros;
    if (!r.Bytes(ink, &bytes)) return *why = "it ends inside an entry", false;
    std::copy(bytes, bytes + ink, coverage.begin() + static_cast<ptrdiff_t>(filled));
    filled += ink;
  }
  // The kept box and its runs, as the renderer that baked it made them.
  *mask =
      TextMask::FromCoverage(coverage.data(), static_cast<int>(width), static_cast<int>(height));
  // FromCoverage gives an offset within the box it was handed, and the stored one places that box
  // in the text cell, so the two add up.
  mask->left += left;
  mask->top += top;
  return true;
}

}  // namespace

void BakedGlyphs::AddString(std::string_view text, int size, TextMask mask) {
  strings_[{std::string(text), size}] = std::move(mask);
}

void BakedGlyphs::AddFigure(char c, int size, Glyph glyph) {
  figures_[{c, size}] = std::move(glyph);
}

// The maps iterate in key order, so equal contents give equal bytes whatever order they were added
// in. The format has room for sizes up to 255 and texts up to 65535 bytes.
std::vector<uint8_t> BakedGlyphs::Serialise() const {
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.U32(static_cast<uint32_t>(strings_.size() + figures_.size()));
  for (const auto& [key, mask] : strings_) {
    w.U8(0);
    w.U8(static_cast<uint32_t>(key.second));
    w.U16(static_cast<uint32_t>(key.first.size()));
    w.Bytes(key.first.data(), key.first.size());
    // An advance of 0 gives strings the same header as figures, so Load reads both alike.
    w.U16(0);
    WriteMask(w, mask);
  }
  for (const auto& [key, glyph] : figures_) {
    w.U8(1);
    w.U8(static_cast<uint32_t>(key.second));
    w.U16(1);
    w.Bytes(&key.first, 1);
    w.U16(static_cast<uint16_t>(glyph.advance));
    WriteMask(w, glyph.mask);
  }
  return std::move(w.out);
}

bool BakedGlyphs::Load(std::span<const uint8_t> bytes, std::string* why) {
  strings_.clear();
  figures_.clear();
  Reader r(bytes);
  const uint8_t* magic;
  uint32_t count;
  if (!r.Bytes(sizeof kMagic, &magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
    return *why = "it is not a text bake", false;
  if (!r.U32(&count) || count > kMaxEntries) return *why = "its entry count is damaged", false;
  decltype(strings_) strings;
  decltype(figures_) figures;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t kind, size, length;
    const uint8_t* text;
    int advance;
    if (!r.U8(&kind) || !r.U8(&size) || !r.U16(&length) || !r.Bytes(length, &text) ||
        !r.I16(&advance))
      return *why = "it ends inside an entry", false;
    // The length check makes text[0] below valid for a figure.
    if (kind > 1 || (kind == 1 && length != 1)) return *why = "an entry is of no known kind", false;
    TextMask mask;
    if (!ReadMask(r, &mask, why)) return false;
    const int points = static_cast<int>(size);
    if (kind == 0) {
      strings[{std::string(reinterpret_cast<const char*>(text), length), points}] = std::move(mask);
    } else {
      figures[{static_cast<char>(text[0]), points}] = Glyph{std::move(mask), advance};
    }
  }
  if (!r.AtEnd()) return *why = "it goes on after its last entry", false;
  strings_ = std::move(strings);
  figures_ = std::move(figures);
  return true;
}

bool BakedGlyphs::LoadFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                           std::string* why) {
  // The bake of every text the game draws, in both languages, is some 300 KB.
  constexpr size_t kMaxBakeBytes = 16u << 20;
  const std::optional<std::vector<uint8_t>> bytes = ReadDataFile(folder, file, kMaxBakeBytes, why);
  return bytes && Load(*bytes, why);
}

void BakedGlyphs::WarnMissing(std::string_view text, int size) {
  std::fprintf(stderr, "marule: no baked text for \"%.*s\" at %d points\n",
               static_cast<int>(text.size()), text.data(), size);
}

TextMask BakedGlyphs::RenderString(std::string_view text, int size) {
  const auto it = strings_.find({std::string(text), size});
  if (it != strings_.end()) return it->second;
  // A miss is noted before the handler is called, and only while one is set, so a handler set
  // later still hears of it.
  if (onMissing && !missed_[{std::string(text), size}]) {
    missed_[{std::string(text), size}] = true;
    onMissing(text, size);
  }
  return {};
}

Glyph BakedGlyphs::RenderFigure(char c, int size) {
  const auto it = figures_.find({c, size});
  if (it != figures_.end()) return it->second;
  if (onMissing && !missed_[{std::string(1, c), size}]) {
    missed_[{std::string(1, c), size}] = true;
    // The view points at the parameter c, so a handler that keeps the text must copy it.
    onMissing(std::string_view(&c, 1), size);
  }
  return {};
}

std::vector<std::pair<std::string, int>> BakedGlyphs::StringKeys() const {
  std::vector<std::pair<std::string, int>> keys;
  for (const auto& entry : strings_) keys.push_back(entry.first);
  return keys;
}

bool BakedGlyphs::HasString(std::string_view text, int size) const {
  return strings_.contains({std::string(text), size});
}

bool BakedGlyphs::HasFigure(char c, int size) const {
  return figures_.contains({c, size});
}

}  // namespace marule
