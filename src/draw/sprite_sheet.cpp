#include "draw/sprite_sheet.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "files/data_file.h"

namespace marule {

namespace {

constexpr int kSheetWidth = 400;
constexpr int kSheetHeight = 160;
// No BMP picture we decode is larger.
constexpr int64_t kMaxSide = 8192;
// Nor is a sprite sheet, five times the sheet's sides and more: room for a sheet drawn
// on a larger canvas, at a sixteenth of the memory the largest picture would take.
constexpr int64_t kMaxSheetSide = 2048;
constexpr size_t kMaxFileBytes = 64u << 20;

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// One colour channel held in a bit field of a 16- or 32-bit pixel, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    // From the lowest set bit to the highest: a mask with gaps is read as if it had none,
    // so a value never outgrows its channel.
    bits = 32 - std::countl_zero(m) - shift;
  }
  uint32_t Of(uint32_t pixel) const {
    if (!mask) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    // Narrower channels are scaled to the nearest step, so full intensity stays 255.
    const uint32_t max = (1u << bits) - 1u;
    return (v * 255u + max / 2) / max;
  }
};

// The sides the header declares, the height without its sign (a negative one means top
// down). The old OS/2 header holds both unsigned, as SDL reads them: taken as signed, a
// height of 0xFFFF passed as one row while SDL allocated 65535.
std::pair<int64_t, int64_t> DeclaredSides(const std::vector<uint8_t>& b) {
  if (U32(b, 14) == 12) return {U16(b, 18), U16(b, 20)};
  const int64_t height = static_cast<int32_t>(U32(b, 22));
  return {static_cast<int32_t>(U32(b, 18)), height < 0 ? -height : height};
}

}  // namespace

bool DecodeBmp(const std::vector<uint8_t>& b, Surface& picture, std::string* why) {
  if (!CheckBmp(b, why)) return false;
  const uint32_t dataOffset = U32(b, 10);
  const uint32_t infoSize = U32(b, 14);
  const bool core = infoSize == 12;
  const int width = core ? U16(b, 18) : static_cast<int32_t>(U32(b, 18));
  const int32_t rawHeight = core ? U16(b, 20) : static_cast<int32_t>(U32(b, 22));
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  const unsigned bpp = core ? U16(b, 24) : U16(b, 28);
  const uint32_t compression = core ? 0 : U32(b, 30);

  // Palette: after the header, three bytes an entry in the old header, four in the others.
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const size_t entry = core ? 3 : 4;
    size_t count = core ? 0 : U32(b, 46);
    if (count == 0 || count > (1u << bpp)) count = size_t{1} << bpp;
    const size_t at = 14 + infoSize;
    for (size_t i = 0; i < count && at + (i + 1) * entry <= dataOffset; ++i) {
      const size_t p = at + i * entry;
      palette.push_back(uint32_t{b[p + 2]} << 16 | uint32_t{b[p + 1]} << 8 | b[p]);
    }
  }
  // Bit fields: in the V4/V5 headers, or just after the plain 40-byte one.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 16 bits: 5-5-5
  if (bpp == 32) masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  if (compression == 3) {
    const size_t at = 14 + 40;
    if (at + 12 > b.size() || (infoSize == 40 && at + 12 > dataOffset))
      return *why = "truncated header", false;
    for (int i = 0; i < 3; ++i) masks[i] = U32(b, at + 4 * static_cast<size_t>(i));
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);

  picture.Resize(width, height);
  const size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row =
        &b[dataOffset + stride * static_cast<size_t>(topDown ? y : height - 1 - y)];
    uint32_t* out = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      const size_t ux = static_cast<size_t>(x);
      uint32_t rgb = 0;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const size_t bit = ux * bpp;
          const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          rgb = index < palette.size() ? palette[index] : 0;
          break;
        }
        case 16: {
          const uint32_t p = uint32_t{row[2 * ux]} | uint32_t{row[2 * ux + 1]} << 8;
          rgb = red.Of(p) << 16 | green.Of(p) << 8 | blue.Of(p);
          break;
        }
        case 24:
          rgb = uint32_t{row[3 * ux + 2]} << 16 | uint32_t{row[3 * ux + 1]} << 8 | row[3 * ux];
          break;
        default: {
          const uint32_t p = uint32_t{row[4 * ux]} | uint32_t{row[4 * ux + 1]} << 8 |
                             uint32_t{row[4 * ux + 2]} << 16 | uint32_t{row[4 * ux + 3]} << 24;
          rgb = red.Of(p) << 16 | green.Of(p) << 8 | blue.Of(p);
          break;
        }
      }
      out[x] = rgb;
    }
  }
  return true;
}

bool CheckBmp(const std::vector<uint8_t>& bytes, std::string* why) {
  if (bytes.empty()) return *why = "the file is empty", false;
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
    return *why = "not a BMP picture", false;
  if (bytes.size() < 26) return *why = "truncated header", false;
  const uint32_t dataOffset = U32(bytes, 10);
  const uint32_t infoSize = U32(bytes, 14);
  unsigned bpp, compression = 0;
  if (infoSize == 12) {
    bpp = U16(bytes, 24);
  } else if (infoSize >= 40 && infoSize <= 124) {
    if (bytes.size() < 14 + 40) return *why = "truncated header", false;
    bpp = U16(bytes, 28);
    compression = U32(bytes, 30);
  } else {
    return *why = "unknown BMP header", false;
  }
  const auto [width, height] = DeclaredSides(bytes);
  if (width <= 0 || height <= 0) return *why = "picture without pixels", false;
  if (width > kMaxSide || height > kMaxSide)
    return *why = "absurd size " + std::to_string(width) + " x " + std::to_string(height), false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return *why = "unsupported depth of " + std::to_string(bpp) + " bits", false;
  // Uncompressed rows (or bit fields) only: their size is known from the header.
  if (compression != 0 && compression != 3)
    return *why = "compressed BMP pictures are not supported", false;
  if (dataOffset < 14 + infoSize)
    return *why = "the pixel data is said to start at byte " + std::to_string(dataOffset) +
                  ", inside the header, which ends at byte " + std::to_string(14 + infoSize),
           false;
  const int64_t stride = (width * bpp + 31) / 32 * 4;
  const int64_t needed = int64_t{dataOffset} + stride * height;
  if (needed > static_cast<int64_t>(bytes.size()))
    return *why = "truncated: " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels need " + std::to_string(needed) + " bytes, the file has " +
                  std::to_string(bytes.size()),
           false;
  return true;
}

bool LoadSpriteSheet(const std::filesystem::path& folder, const std::filesystem::path& file,
                     Surface& sheet, std::string* why) {
  const std::optional<std::vector<uint8_t>> bytes = ReadDataFile(folder, file, kMaxFileBytes, why);
  if (!bytes || !CheckBmp(*bytes, why)) return false;
  // The game draws from the top-left 400 x 160 only; a much larger picture is not a sheet
  // of ours, and decoding it whole would cost memory out of all proportion to its file
  // (8192 x 8192 at one bit a pixel: 8 MB of file, 256 MiB of picture).
  if (const auto [width, height] = DeclaredSides(*bytes);
      width > kMaxSheetSide || height > kMaxSheetSide)
    return *why = "too large for a sprite sheet: " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels, where the game uses " +
                  std::to_string(kSheetWidth) + " x " + std::to_string(kSheetHeight) +
                  " and reads at most " + std::to_string(kMaxSheetSide) + " x " +
                  std::to_string(kMaxSheetSide),
           false;

  Surface picture;
  if (!DecodeBmp(*bytes, picture, why)) return false;
  sheet.Resize(kSheetWidth, kSheetHeight);
  sheet.Clear(RGB(255, 255, 255));
  BlockCopy(sheet, 0, 0, std::min(picture.width(), kSheetWidth),
            std::min(picture.height(), kSheetHeight), picture, 0, 0);
  return true;
}

}  // namespace marule
