#include "lang/texts.h"

#include <cstdio>

#include "draw/text.h"

namespace marule {

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kSwappedMagic = 0xde120495;

class MoReader {
 public:
  MoReader(std::span<const uint8_t> bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}
  bool U32(size_t at, uint32_t* v) const {
    if (at > bytes_.size() || bytes_.size() - at < 4) return false;
    const uint8_t* p = bytes_.data() + at;
    *v = swapped_ ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                  : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    return true;
  }
  // Entry i of the string table at `table`: its length and offset, then its bytes.
  bool String(uint32_t table, uint32_t i, std::string* out) const {
    uint32_t length, offset;
    const size_t entry = size_t{table} + size_t{i} * 8;
    if (!U32(entry, &length) || !U32(entry + 4, &offset)) return false;
    // Every string is followed by a NUL, which its length leaves out.
    if (offset > bytes_.size() || bytes_.size() - offset <= length) return false;
    if (bytes_[offset + length] != 0) return false;
    out->assign(reinterpret_cast<const char*>(bytes_.data() + offset), length);
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  bool swapped_;
};

}  // namespace

bool Texts::ReadCatalogue(std::span<const uint8_t> mo, Catalogue* out, std::string* why) {
  out->clear();
  uint32_t magic = 0;
  if (!MoReader(mo, false).U32(0, &magic) || (magic != kMagic && magic != kSwappedMagic))
    return *why = "it is not a gettext catalogue", false;
  const MoReader r(mo, magic == kSwappedMagic);
  uint32_t revision, count, originals, translations;
  if (!r.U32(4, &revision) || !r.U32(8, &count) || !r.U32(12, &originals) ||
      !r.U32(16, &translations))
    return *why = "its header is cut short", false;
  if (revision >> 16 > 1) return *why = "it is of an unknown revision", false;
  // Each entry takes 16 bytes of the tables: a count past the file's size is damage.
  if (count > mo.size() / 16) return *why = "its message count is damaged", false;
  Catalogue read;
  for (uint32_t i = 0; i < count; ++i) {
    std::string japanese, english;
    if (!r.String(originals, i, &japanese) || !r.String(translations, i, &english))
      return *why = "a message lies outside it", false;
    if (japanese.empty()) continue;  // the header
    read[std::move(japanese)] = std::move(english);
  }
  *out = std::move(read);
  return true;
}

Texts::Texts(Language language) : language_(language) {
  if (language_ != Language::English) return;
  std::string why;
  // The catalogue is the build's own output, checked by msgfmt and by the tests: should
  // it still not read, the game goes on in Japanese rather than not at all.
  if (!ReadCatalogue(EnglishCatalogue(), &english_, &why))
    std::fprintf(stderr,
                 "marule: the built-in English catalogue is damaged (%s); the texts "
                 "stay Japanese\n",
                 why.c_str());
  for (const auto& [japanese, english] : english_)
    drawn_[japanese] = std::string(kLatinFaceMark) + english;
}

std::string_view Texts::tr(std::string_view japanese) const {
  if (language_ == Language::Japanese) return japanese;
  const auto it = drawn_.find(japanese);
  return it == drawn_.end() ? japanese : std::string_view(it->second);
}

}  // namespace marule
