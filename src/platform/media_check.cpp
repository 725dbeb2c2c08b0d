/*
 * Judges wave and MIDI files held in memory by walking their chunks, without decoding samples or
 * track events. Each length read from a file is compared with the bytes left before the walk
 * relies on it, and the first broken rule ends the check with a reason. JudgeWave also returns the
 * sound's properties, while CheckMidi only answers yes or no.
 */
#include "platform/media_check.h"

#include <cstring>

namespace marule {

namespace {

uint32_t Le32(const uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
  // fit after moving 24 bits.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
// Reads four bytes unconditionally, so callers must first make sure they are there.
bool Tag(const uint8_t* p, const char* tag) {
  return std::memcmp(p, tag, 4) == 0;
}

bool Fail(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// SDL's wave loader gives up after this many chunks (its default SDL_WAVE_CHUNK_LIMIT).
constexpr int kMaxWaveChunks = 10000;

}  // namespace

std::optional<WaveSound> JudgeWave(std::span<const uint8_t> bytes, std::string* why) {
  const auto refuse = [why](const char* reason) -> std::optional<WaveSound> {
    Fail(why, reason);
    return std::nullopt;
  };
  const size_t size = bytes.size();
  const uint8_t* b = bytes.data();
  if (size < 12 || !Tag(b, "RIFF") || !Tag(b + 8, "WAVE")) return refuse("not a RIFF WAVE file");
  // Walk the chunks that both the RIFF header and the file hold.
  const uint64_t riffEnd = uint64_t{Le32(b + 4)} + 8;
  // The sum above is 64-bit, so a header size near 2^32 cannot wrap to a small end.
  const uint64_t end = riffEnd < size ? riffEnd : size;

  WaveSound sound;
  const uint8_t* format = nullptr;  // the first format chunk, the one the loader reads
  uint64_t formatLength = 0;
  uint16_t blockAlign = 0;
  int chunks = 0;
  uint64_t pos = 12;
  while (pos + 8 <= end) {
    // The loader gives up after as many chunks, and so do we.
    if (++chunks > kMaxWaveChunks) return refuse("too many chunks before the data");
    const uint8_t* chunk = b + pos;
    const uint64_t length = Le32(chunk + 4);
    const uint64_t body = pos + 8;
    // Subtracting avoids adding an unchecked length; the loop condition already guarantees that
    // body is not past end.
    if (length > end - body) return refuse("a chunk runs past the end of the file");
    if (Tag(chunk, "fmt ")) {
      if (format) {
        // The loader would play this file by the first one and ignore the rest.
        if (length != formatLength ||
            std::memcmp(b + body, format, static_cast<size_t>(length)) != 0)
          return refuse("two different format chunks");
      } else {
        if (length < 16) return refuse("format chunk too short");
        const uint8_t* f = b + body;
        sound.format = Le16(f);
        sound.channels = Le16(f + 2);
        sound.rate = Le32(f + 4);
        blockAlign = Le16(f + 12);
        sound.bits = Le16(f + 14);
        const bool pcm = sound.format == kFormatPcm && (sound.bits == 8 || sound.bits == 16);
        const bool flt = sound.format == kFormatFloat && sound.bits == 32;
        if (!pcm && !flt) return refuse("unsupported sample format");
        if (sound.channels < 1 || sound.channels > 2) return refuse("unsupported channel count");
        if (sound.rate < 8000 || sound.rate > 192000) return refuse("sample rate out of range");
        // Two channels of 16 bits must give 4 bytes per frame.
        if (blockAlign != sound.channels * sound.bits / 8)
          return refuse("inconsistent block alignment");
        // Set only after the checks pass, so a non-null format also means blockAlign is not zero
        // for the division below.
        format = f;
        formatLength = length;
      }
    } else if (Tag(chunk, "data")) {
      // The loader stops at the first data chunk: nothing after it counts.
      if (!format) return refuse("data before the format chunk");
      // A partial last frame is dropped: 10 bytes at 4 per frame make 2 frames, and 3 bytes make
      // none.
      sound.frames = length / blockAlign;
      if (sound.frames == 0) return refuse("no samples");
      const double seconds = static_cast<double>(sound.frames) / sound.rate;
      if (seconds > kMaxWaveSeconds) return refuse("too long");
      return sound;
    }
    pos = body + length + (length & 1);  // chunks are padded to even sizes
  }
  return refuse(format ? "no data chunk" : "no format chunk");
}

bool CheckMidi(std::span<const uint8_t> bytes, std::string* why) {
  const size_t size = bytes.size();
  const uint8_t* b = bytes.data();
  if (size < 14 || !Tag(b, "MThd")) return Fail(why, "not a MIDI file");
  const uint32_t headerLength = Be32(b + 4);
  // The size is at least 14 here, so the subtraction cannot wrap.
  if (headerLength < 6 || headerLength > size - 8) return Fail(why, "bad header length");
  const uint16_t format = Be16(b + 8);
  const uint16_t tracks = Be16(b + 10);
  const uint16_t division = Be16(b + 12);
  if (format > 1) return Fail(why, "unsupported MIDI format");
  if (tracks == 0 || (format == 0 && tracks != 1)) return Fail(why, "bad track count");
  if (division == 0) return Fail(why, "bad time division");

  // Starts after the declared header length, so a header longer than 6 bytes is skipped whole.
  uint64_t pos = 8 + uint64_t{headerLength};
  int found = 0;
  // Only MTrk chunks count towards the announced number; others are stepped over, and bytes after
  // the last needed track are not examined.
  while (found < tracks) {
    if (pos + 8 > size) return Fail(why, "missing track chunks");
    const uint64_t length = Be32(b + pos + 4);
    if (length > size - (pos + 8)) return Fail(why, "a track runs past the end of the file");
    if (Tag(b + pos, "MTrk")) {
      if (length == 0) return Fail(why, "empty track");
      ++found;
    }
    // No padding byte is added here, unlike in the wave walk.
    pos += 8 + length;
  }
  return true;
}

}  // namespace marule
