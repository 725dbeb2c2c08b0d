// The header checks that stand between the files under snd/ and the mixer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/data_file.h"
#include "platform/media_check.h"
#include "sound/channels.h"

namespace marule {
namespace {

using Bytes = std::vector<uint8_t>;

// RIFF numbers are little-endian, so the lowest byte goes first; the MIDI builders further down
// write the highest first.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Copies exactly four characters and no terminator, so shorter tags need their padding, as in "fmt
// " with its space.
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// The defaults describe 16-bit mono PCM, which the check accepts. In the cases below, format 3
// stands for float samples and 2 for a compressed kind.
struct Format {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
};

// Everything a test can vary in a wave file. The defaults give a good file, so a case names only
// what it changes; the declared and the actual data size are separate so that the header can claim
// more than there is.
struct WaveSpec {
  Format fmt{};
  std::vector<Format> laterFormats{};  // more format chunks after the first
  uint32_t declaredData = 200;         // what the data chunk claims
  uint32_t actualData = 200;           // what follows it
  bool dataFirst = false;
  int junkChunks = 0;  // empty chunks of no meaning before the format chunk
};

Bytes FormatChunk(const Format& f) {
  Bytes fmt;
  PutTag(fmt, "fmt ");
  Put32(fmt, 16);
  Put16(fmt, f.format);
  Put16(fmt, f.channels);
  Put32(fmt, f.rate);
  // Bytes in one frame over all channels: 1 * 16 / 8 = 2 by default, which makes the byte rate
  // 22050 * 2 = 44100.
  const uint16_t align = static_cast<uint16_t>(f.channels * f.bits / 8);
  Put32(fmt, f.rate * align);
  Put16(fmt, align);
  Put16(fmt, f.bits);
  return fmt;
}

// Lays out the RIFF header, the junk chunks, then formats and data in the order asked for. By
// default that is 12 + 24 + 8 + 200 = 244 bytes.
Bytes Wave(const WaveSpec& s) {
  Bytes fmt = FormatChunk(s.fmt), data;
  for (const Format& f : s.laterFormats) {
    const Bytes more = FormatChunk(f);
    // Later formats join the first in one block, so dataFirst puts the data ahead of all of them.
    fmt.insert(fmt.end(), more.begin(), more.end());
  }
  PutTag(data, "data");
  Put32(data, s.declaredData);
  data.resize(data.size() + s.actualData, 0x10);
  Bytes junk;
  for (int i = 0; i < s.junkChunks; ++i) {
    PutTag(junk, "junk");
    Put32(junk, 0);
  }
  Bytes b;
  PutTag(b, "RIFF");
  // Counted from the bytes really written, plus 4 for the WAVE tag. A false declaredData therefore
  // leaves the outer size correct, and only the data chunk is wrong.
  Put32(b, static_cast<uint32_t>(4 + junk.size() + fmt.size() + data.size()));
  PutTag(b, "WAVE");
  b.insert(b.end(), junk.begin(), junk.end());
  const Bytes& first = s.dataFirst ? data : fmt;
  const Bytes& second = s.dataFirst ? fmt : data;
  b.insert(b.end(), first.begin(), first.end());
  b.insert(b.end(), second.begin(), second.end());
  return b;
}

// SDL's own loader on the bytes: the sound the mixer would decode, as frames and rate.
std::optional<std::pair<uint64_t, int>> LoadedBySdl(const Bytes& bytes) {
  SDL_AudioSpec loaded{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 has SDL close rw itself, also when loading fails, so neither path has to free it.
  if (!SDL_LoadWAV_RW(rw, 1, &loaded, &samples, &length)) return std::nullopt;
  SDL_FreeWAV(samples);
  const uint64_t frameBytes = uint64_t{loaded.channels} * SDL_AUDIO_BITSIZE(loaded.format) / 8;
  // Length is in bytes: the default 200 bytes of 16-bit mono are 100 frames.
  return std::pair{length / frameBytes, loaded.freq};
}

TEST(CheckWave, AcceptsPlainPcmAndRejectsCraftedHeaders) {
  const Bytes good = Wave({});
  Bytes truncated = good;
  // Leaves 194 of the 244 bytes, while the data chunk still claims 200.
  truncated.resize(good.size() - 50);
  Bytes notRiff = good;
  std::memcpy(notRiff.data(), "OggS", 4);
  // 8 kHz 8-bit mono first, then 192 kHz float stereo: 100 000 bytes of data are 12.5 s by
  // the first format chunk, which the loader reads, and 0.07 s by the second.
  const Format slow{.rate = 8000, .bits = 8},
      fast{.format = 3, .channels = 2, .rate = 192000, .bits = 32};

  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
  };
  // Twenty seconds comes from 320000 bytes / 2 / 8000 Hz. A repeated format chunk passes when it
  // equals the first, but a differing one is refused whichever of the two makes the sound short.
  // At the chunk limit, 9998 junk chunks plus format and data make 10000.
  const Case cases[] = {
      {"16-bit mono", good, true},
      {"8-bit stereo", Wave({.fmt = {.channels = 2, .bits = 8}}), true},
      {"float", Wave({.fmt = {.format = 3, .bits = 32}}), true},
      {"2 Hz", Wave({.fmt = {.rate = 2}}), false},
      {"1 MHz", Wave({.fmt = {.rate = 1'000'000}}), false},
      {"gigabyte data chunk", Wave({.declaredData = 0x40000000}), false},
      {"data chunk past the end", Wave({.declaredData = 400}), false},
      {"truncated", truncated, false},
      {"empty", {}, false},
      {"not RIFF", notRiff, false},
      {"six channels", Wave({.fmt = {.channels = 6}}), false},
      {"24-bit", Wave({.fmt = {.bits = 24}}), false},
      {"compressed", Wave({.fmt = {.format = 2}}), false},
      {"twenty seconds",
       Wave({.fmt = {.rate = 8000}, .declaredData = 320000, .actualData = 320000}), false},
      {"data before format", Wave({.dataFirst = true}), false},
      {"no samples", Wave({.declaredData = 0, .actualData = 0}), false},
      {"less than one frame", Wave({.declaredData = 1, .actualData = 1}), false},
      {"the same format chunk twice", Wave({.laterFormats = {Format{}}}), true},
      {"long by the first format chunk, short by the second",
       Wave({.fmt = slow, .laterFormats = {fast}, .declaredData = 100000, .actualData = 100000}),
       false},
      {"short by the first format chunk, long by the second",
       Wave({.fmt = fast, .laterFormats = {slow}, .declaredData = 100000, .actualData = 100000}),
       false},
      {"as many chunks as the loader reads", Wave({.junkChunks = 9998}), true},
      {"one chunk more than the loader reads", Wave({.junkChunks = 9999}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::optional<WaveSound> judged = JudgeWave(c.bytes, &why);
    EXPECT_EQ(judged.has_value(), c.ok) << why;
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
      // A refused file has no judgement to compare, and judged must not be dereferenced below.
      continue;
    }
    // What the check accepts, SDL's loader reads as the check judged it.
    const auto loaded = LoadedBySdl(c.bytes);
    ASSERT_TRUE(loaded) << SDL_GetError();
    // Agreement on frames and rate matters because a length limit is only worth something if the
    // loader plays the length that was judged.
    EXPECT_EQ(loaded->first, judged->frames);
    EXPECT_EQ(loaded->second, static_cast<int>(judged->rate));
  }
  // The loader plays the first format chunk: the file judged 0.07 s by the last one would
  // have been decoded as 12.5 s.
  const auto bomb = LoadedBySdl(
      Wave({.fmt = slow, .laterFormats = {fast}, .declaredData = 100000, .actualData = 100000}));
  ASSERT_TRUE(bomb);
  // One byte a frame makes the 100000 bytes as many frames, and at 8000 Hz that is 12.5 s.
  EXPECT_EQ(bomb->first, 100000u);
  EXPECT_EQ(bomb->second, 8000);
}

// The header length and the track count are written as given, whatever really follows, so a case
// can make either one lie. Six bytes of header data are always written; the last two, 0x01E0, set
// 480 ticks a quarter note.
Bytes Midi(uint16_t format, uint16_t tracks, uint32_t headerLength, std::vector<Bytes> chunks) {
  Bytes b = {'M', 'T', 'h', 'd'};
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(headerLength >> (8 * i)));
  b.insert(b.end(), {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                     static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks), 0x01, 0xE0});
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}

// Declares one length and writes another, so that a track can claim to run past the end of the
// file.
Bytes Track(uint32_t declared, size_t actual) {
  Bytes b = {'M', 'T', 'r', 'k'};
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(declared >> (8 * i)));
  // A zero delta time followed by the end-of-track event. Track(4, 4) holds it once, which makes
  // the smallest complete track.
  const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
  for (size_t i = 0; i < actual; ++i) b.push_back(end[i % 4]);
  return b;
}

TEST(CheckMidi, AcceptsWellFormedFilesAndRejectsBadHeaders) {
  const Bytes ok = Track(4, 4);
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
  };
  // The case that isn't MIDI has sensible header fields behind the wrong tag, so it's the tag that
  // is tested. The one with too few tracks announces three and supplies two.
  const Case cases[] = {
      {"format 0", Midi(0, 1, 6, {ok}), true},
      {"format 1, two tracks", Midi(1, 2, 6, {ok, ok}), true},
      {"not MIDI", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0}, false},
      {"empty", {}, false},
      {"header length past the end", Midi(0, 1, 0x7FFFFFFF, {ok}), false},
      {"format 2", Midi(2, 1, 6, {ok}), false},
      {"format 0 with two tracks", Midi(0, 2, 6, {ok, ok}), false},
      {"no tracks", Midi(1, 0, 6, {}), false},
      {"track past the end", Midi(0, 1, 6, {Track(0x40000000, 4)}), false},
      {"fewer tracks than announced", Midi(1, 3, 6, {ok, ok}), false},
      {"truncated header", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(CheckMidi(c.bytes, &why), c.ok) << c.name << ": " << why;
  }
}

// Guards against the checks growing stricter than the game's own sounds: each generated file has
// to pass the one for its kind.
TEST(MediaCheck, AcceptsEveryGeneratedFile) {
  const std::filesystem::path build = MARULE_BUILD_DIR;
  for (int i = 0; i < kAliasCount; ++i) {
    const auto alias = static_cast<Alias>(i);
    const auto bytes = ReadDataFile(build, AliasFile(alias), 1u << 20);
    // Stops here if the file can't be read, since bytes is dereferenced next.
    ASSERT_TRUE(bytes) << AliasFile(alias);
    std::string why;
    EXPECT_TRUE(IsMusic(alias) ? CheckMidi(*bytes, &why) : CheckWave(*bytes, &why))
        << AliasFile(alias) << ": " << why;
  }
}

}  // namespace
}  // namespace marule
