// The generated sounds: short, evenly loud effects and a long, full tune.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "files/data_file.h"
#include "platform/media_check.h"
#include "sound/channels.h"

namespace marule {
namespace {

// AliasFile gives paths that already start with snd/, so they are joined directly to this folder.
const std::filesystem::path kBuild = MARULE_BUILD_DIR;

TEST(GeneratedSounds, EffectsAreShortSixteenBitAndEvenlyLoud) {
  for (int i = 0; i < kAliasCount; ++i) {
    const auto alias = static_cast<Alias>(i);
    // The tune is a MIDI file, which SDL_LoadWAV can't read; it has its own test below.
    if (IsMusic(alias)) continue;
    const std::string path = (kBuild / AliasFile(alias)).string();
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    ASSERT_TRUE(SDL_LoadWAV(path.c_str(), &format, &buffer, &length)) << path << SDL_GetError();
    EXPECT_EQ(format.format, AUDIO_S16LSB) << path;
    const auto* samples = reinterpret_cast<const int16_t*>(buffer);
    // Two bytes a sample, counted over all channels together.
    const size_t count = length / 2;
    int peak = 0;
    // Widened to int before abs, because the magnitude of -32768 doesn't fit in 16 bits.
    for (size_t s = 0; s < count; ++s) peak = std::max(peak, std::abs(int{samples[s]}));
    // Dividing by the channel count turns samples into frames: 22050 samples at 22050 Hz last 1 s
    // in mono and 0.5 s in stereo.
    const double seconds = double(count) / format.channels / format.freq;
    // The samples pointer looks into this buffer, so the peak has to be found before it is freed.
    SDL_FreeWAV(buffer);
    EXPECT_GT(seconds, 0.02) << path;
    EXPECT_LT(seconds, 1.0) << path;
    // The same peak for all, the constant menu tick a little softer.
    EXPECT_GT(peak, 32767 * 0.4) << path;
    EXPECT_LT(peak, 32767 * 0.75) << path;
  }
}

// What a strict reading of the tune finds.
struct TuneFacts {
  double seconds = 0;
  std::map<int, int> notesPerChannel;
  std::set<int> programs;
  int lowestPitchedKey = 127;  // outside the drum channel
};

// Each byte adds seven bits, and a set top bit means another follows: 0x81 0x48 gives 1 * 128 + 72
// = 200. Moves pos past what it read, and throws if the track ends first or a fourth byte still
// asks for more.
uint32_t ReadVarLen(const std::vector<uint8_t>& b, size_t& pos, size_t end) {
  uint32_t v = 0;
  for (int n = 0; n < 4; ++n) {
    if (pos >= end) throw std::runtime_error("variable length runs off the track");
    const uint8_t byte = b[pos++];
    v = v << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return v;
  }
  throw std::runtime_error("variable length too long");
}

// Walks every track event by event and throws at the first thing it doesn't accept. The header and
// the track lengths are indexed without a bounds check, so the bytes must have passed CheckMidi
// first.
TuneFacts ReadTune(const std::vector<uint8_t>& b) {
  TuneFacts facts;
  const int division = b[12] << 8 | b[13];
  const int tracks = b[10] << 8 | b[11];
  // 500000 microseconds a quarter note is MIDI's tempo when a file sets none.
  uint32_t tempo = 500000, lastTick = 0;
  size_t pos = 14;
  for (int t = 0; t < tracks; ++t) {
    const size_t end = pos + 8 +
                       (size_t{b[pos + 4]} << 24 | size_t{b[pos + 5]} << 16 |
                        size_t{b[pos + 6]} << 8 | b[pos + 7]);
    pos += 8;
    // Tracks sound side by side, so each counts from zero and the longest one gives the length of
    // the tune.
    uint32_t tick = 0;
    bool ended = false;
    while (pos < end) {
      if (ended) throw std::runtime_error("events after the end of a track");
      tick += ReadVarLen(b, pos, end);
      const uint8_t status = b[pos++];
      if (status == 0xFF) {
        const uint8_t type = b[pos++];
        const uint32_t length = ReadVarLen(b, pos, end);
        // One tempo is kept for the whole tune: the last one read is applied to every tick.
        if (type == 0x51) tempo = uint32_t{b[pos]} << 16 | uint32_t{b[pos + 1]} << 8 | b[pos + 2];
        if (type == 0x2F) ended = true;
        pos += length;
        continue;
      }
      if (!(status & 0x80)) throw std::runtime_error("running status is never written");
      const int kind = status & 0xF0, channel = status & 0x0F;
      // Program change and channel pressure carry one data byte, the others two.
      const size_t dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
      if (pos + dataBytes > end) throw std::runtime_error("event runs off the track");
      for (size_t i = 0; i < dataBytes; ++i) {
        if (b[pos + i] & 0x80) throw std::runtime_error("data byte with the top bit set");
      }
      // A note-on with velocity 0 is a note-off in MIDI and isn't counted.
      if (kind == 0x90 && b[pos + 1] > 0) {
        ++facts.notesPerChannel[channel];
        if (channel != 9) facts.lowestPitchedKey = std::min<int>(facts.lowestPitchedKey, b[pos]);
      }
      if (kind == 0xC0) facts.programs.insert(b[pos]);
      pos += dataBytes;
    }
    // The last event must end exactly where the track's declared length does.
    if (!ended || pos != end) throw std::runtime_error("track without its end");
    lastTick = std::max(lastTick, tick);
  }
  // With 480 ticks a quarter and the default tempo, a last tick of 960 gives 960 / 480 * 500000 /
  // 1e6 = 1 s.
  facts.seconds = double(lastTick) / division * tempo / 1e6;
  return facts;
}

TEST(GeneratedSounds, TheTuneFillsAMatchPeriodWithSeveralPartsAndDrums) {
  const auto bytes = ReadDataFile(kBuild, AliasFile(Alias::BGM), kMaxMidiBytes);
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(CheckMidi(*bytes));
  TuneFacts facts;
  ASSERT_NO_THROW(facts = ReadTune(*bytes));
  // It ends just before the match restarts it at 192 s.
  EXPECT_GT(facts.seconds, 185);
  EXPECT_LT(facts.seconds, 192);
  EXPECT_GT(facts.notesPerChannel[9], 500);  // drums all the way through
  // A channel is entered only when a note sounds on it, so this asks for five channels that really
  // play, drums included.
  EXPECT_GE(facts.notesPerChannel.size(), 5u);
  EXPECT_GE(facts.programs.size(), 6u);
  EXPECT_LT(facts.lowestPitchedKey, 48);  // a bass line
}

}  // namespace
}  // namespace marule
