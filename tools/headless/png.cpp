/*
 * Turns a picture into PNG bytes in memory. EncodePng lays the pixels out as rows, StoredZlib
 * wraps them uncompressed, and Chunk frames each part with its length and checksum. The chunks
 * must come in the order header, data, end. Nothing is kept between calls but the checksum table.
 */
#include "png.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "draw/surface.h"

namespace marule {

namespace {

// PNG's chunk checksum: CRC-32 (ISO 3309), reflected, polynomial 0xEDB88320.
uint32_t Crc32(const uint8_t* data, size_t size) {
  // Built on the first call; each entry is the remainder of one byte value, so the loop below
  // takes a byte per step.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Big32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& body) {
  Big32(out, static_cast<uint32_t>(body.size()));
  // The length counts the body alone, while the checksum covers type and body, so it starts after
  // the length.
  const size_t from = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  Big32(out, Crc32(out.data() + from, out.size() - from));
}

// A zlib stream of stored blocks around `raw`, with its Adler-32.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  constexpr size_t kMaxBlock = 65535;
  std::vector<uint8_t> out = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  size_t at = 0;
  // The body runs at least once, so empty input still gets its final block. 70000 bytes make two
  // blocks, 65535 and then 4465 marked last.
  do {
    const size_t n = std::min(kMaxBlock, raw.size() - at);
    const bool last = at + n == raw.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    const auto len = static_cast<uint16_t>(n);
    const auto nlen = static_cast<uint16_t>(~len);
    // Stored blocks give their length and its complement low byte first, unlike the big-endian
    // numbers elsewhere in the file.
    out.insert(out.end(), {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8),
                           static_cast<uint8_t>(nlen), static_cast<uint8_t>(nlen >> 8)});
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (const uint8_t byte : raw) {
    // Reducing at each byte keeps both sums below 65521, so they fit the two 16-bit halves joined
    // below.
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  Big32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Surface& picture) {
  const int w = picture.width(), h = picture.height();
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (1 + static_cast<size_t>(w) * 3));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    // A pixel holds red in bits 16 to 23, then green, then blue; the top byte is dropped.
    const uint32_t* row = picture.Row(y);
    for (int x = 0; x < w; ++x)
      raw.insert(raw.end(), {static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8),
                             static_cast<uint8_t>(row[x])});
  }
  std::vector<uint8_t> header;
  Big32(header, static_cast<uint32_t>(w));
  Big32(header, static_cast<uint32_t>(h));
  header.insert(header.end(),
                {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", StoredZlib(raw));
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace marule
