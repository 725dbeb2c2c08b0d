/*
 * Reads a BMP file into a 400 x 160 surface. LoadSpriteSheet looks at the path, then at the size,
 * and only then reads the bytes into memory; CheckBmp judges the header in that buffer and SDL
 * decodes the same buffer, so what was checked is what is decoded. The surface is touched only
 * after the last step that can fail, so a refusal leaves its old picture in place. Both functions
 * write a reason through why before they return false, so why must not be null.
 */
#include "app/sprite_sheet.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace marule {

namespace {

constexpr int kSheetWidth = 400;
constexpr int kSheetHeight = 160;
// Nothing the game draws needs more; anything larger is not our sprite sheet.
constexpr int64_t kMaxSide = 8192;
constexpr uintmax_t kMaxFileBytes = 64u << 20;

// Little-endian on every host. There is no bounds check: the caller makes sure the four bytes
// exist. Each byte is widened before its shift, since 0x80 or more moved up by 24 does not fit an
// int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

bool CheckBmp(const std::vector<uint8_t>& bytes, std::string* why) {
  if (bytes.empty()) return *why = "the file is empty", false;
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
    return *why = "not a BMP picture", false;
  // 14 bytes of file header and 12 of the smallest info header, which reach just past that
  // header's last field, at 24.
  if (bytes.size() < 26) return *why = "truncated header", false;
  const uint32_t dataOffset = U32(bytes, 10);
  const uint32_t infoSize = U32(bytes, 14);
  int64_t width, height;
  unsigned bpp, compression = 0;
  if (infoSize == 12) {
    // The old OS/2 header: both sides unsigned, as SDL reads them. Taken as signed, a
    // height of 0xFFFF passed as one row while SDL allocated 65535.
    width = U16(bytes, 18);
    height = U16(bytes, 20);
    bpp = U16(bytes, 24);
  } else if (infoSize >= 40 && infoSize <= 124) {
    if (bytes.size() < 14 + 40) return *why = "truncated header", false;
    width = static_cast<int32_t>(U32(bytes, 18));
    height = static_cast<int32_t>(U32(bytes, 22));
    bpp = U16(bytes, 28);
    compression = U32(bytes, 30);
  } else {
    return *why = "unknown BMP header", false;
  }
  // A negative height means rows stored top down. In 64 bits even -2147483648 can be negated, and
  // the size limit then refuses it.
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) return *why = "picture without pixels", false;
  if (width > kMaxSide || height > kMaxSide)
    return *why = "absurd size " + std::to_string(width) + " x " + std::to_string(height), false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return *why = "unsupported depth of " + std::to_string(bpp) + " bits", false;
  // Uncompressed rows (or bit fields) only: their size is known from the header.
  if (compression != 0 && compression != 3)
    return *why = "compressed BMP pictures are not supported", false;
  // Rows are padded to whole 4-byte words: 3 pixels of 24 bits make 72 bits, (72 + 31) / 32 = 3
  // words, 12 bytes.
  const int64_t stride = (width * bpp + 31) / 32 * 4;
  const int64_t needed = int64_t{dataOffset} + stride * height;
  if (dataOffset < 14 + infoSize || needed > static_cast<int64_t>(bytes.size()))
    return *why = "truncated: " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels need " + std::to_string(needed) + " bytes, the file has " +
                  std::to_string(bytes.size()),
           false;
  return true;
}

bool LoadSpriteSheet(const std::filesystem::path& file, Surface& sheet, std::string* why) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  // A folder on the way that may not be searched is not the same as a missing file.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return *why = "cannot be read: " + ec.message(), false;
  if (!std::filesystem::exists(status)) return *why = "not found", false;
  if (std::filesystem::is_directory(status)) return *why = "is a folder, not a file", false;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return *why = "cannot be read: " + ec.message(), false;
  // The cap also keeps the size within the int that SDL_RWFromConstMem takes.
  if (size > kMaxFileBytes) return *why = "absurd file size", false;

  std::ifstream in(file, std::ios::binary);
  if (!in) return *why = std::string("cannot be opened: ") + std::strerror(errno), false;
  std::vector<uint8_t> bytes(size);
  // A file that shrank after its size was taken ends in a short read and is refused here.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return *why = "cannot be read", false;
  if (!CheckBmp(bytes, why)) return false;

  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 has SDL close rw, on failure too; rw only borrows the buffer.
  SDL_Surface* loaded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
  if (!loaded) return *why = std::string("cannot be decoded: ") + SDL_GetError(), false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) return *why = std::string("cannot be converted: ") + SDL_GetError(), false;

  sheet.Resize(kSheetWidth, kSheetHeight);
  sheet.Clear(RGB(255, 255, 255));
  SDL_LockSurface(argb);
  // A larger picture is cropped to its top left corner.
  const int w = std::min(argb->w, kSheetWidth), h = std::min(argb->h, kSheetHeight);
  for (int y = 0; y < h; ++y) {
    // The pitch counts bytes, so the row is found before the cast to pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                        static_cast<size_t>(y) * argb->pitch);
    for (int x = 0; x < w; ++x) sheet.Row(y)[x] = row[x] & 0xFFFFFFu;
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return true;
}

}  // namespace marule
