// The header checks that stand between the files under snd/ and the mixer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/data_file.h"
#include "platform/media_check.h"
#include "sound/channels.h"

namespace marule {
namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

struct WaveSpec {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint32_t declaredData = 200;  // what the data chunk claims
  uint32_t actualData = 200;    // what follows it
  bool dataFirst = false;
};

Bytes Wave(const WaveSpec& s) {
  Bytes fmt, data;
  PutTag(fmt, "fmt ");
  Put32(fmt, 16);
  Put16(fmt, s.format);
  Put16(fmt, s.channels);
  Put32(fmt, s.rate);
  const uint16_t align = static_cast<uint16_t>(s.channels * s.bits / 8);
  Put32(fmt, s.rate * align);
  Put16(fmt, align);
  Put16(fmt, s.bits);
  PutTag(data, "data");
  Put32(data, s.declaredData);
  data.resize(data.size() + s.actualData, 0x10);
  Bytes b;
  PutTag(b, "RIFF");
  Put32(b, static_cast<uint32_t>(4 + fmt.size() + data.size()));
  PutTag(b, "WAVE");
  const Bytes& first = s.dataFirst ? data : fmt;
  const Bytes& second = s.dataFirst ? fmt : data;
  b.insert(b.end(), first.begin(), first.end());
  b.insert(b.end(), second.begin(), second.end());
  return b;
}

TEST(CheckWave, AcceptsPlainPcmAndRejectsCraftedHeaders) {
  const Bytes good = Wave({});
  Bytes truncated = good;
  truncated.resize(good.size() - 50);
  Bytes notRiff = good;
  std::memcpy(notRiff.data(), "OggS", 4);

  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
  };
  const Case cases[] = {
      {"16-bit mono", good, true},
      {"8-bit stereo", Wave({.channels = 2, .bits = 8}), true},
      {"float", Wave({.format = 3, .bits = 32}), true},
      {"2 Hz", Wave({.rate = 2}), false},
      {"1 MHz", Wave({.rate = 1'000'000}), false},
      {"gigabyte data chunk", Wave({.declaredData = 0x40000000}), false},
      {"data chunk past the end", Wave({.declaredData = 400}), false},
      {"truncated", truncated, false},
      {"empty", {}, false},
      {"not RIFF", notRiff, false},
      {"six channels", Wave({.channels = 6}), false},
      {"24-bit", Wave({.bits = 24}), false},
      {"compressed", Wave({.format = 2}), false},
      {"twenty seconds", Wave({.rate = 8000, .declaredData = 320000, .actualData = 320000}), false},
      {"data before format", Wave({.dataFirst = true}), false},
      {"no samples", Wave({.declaredData = 0, .actualData = 0}), false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(CheckWave(c.bytes, &why), c.ok) << c.name << ": " << why;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.name;
    }
  }
}

Bytes Midi(uint16_t format, uint16_t tracks, uint32_t headerLength, std::vector<Bytes> chunks) {
  Bytes b = {'M', 'T', 'h', 'd'};
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(headerLength >> (8 * i)));
  b.insert(b.end(), {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                     static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks), 0x01, 0xE0});
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}

Bytes Track(uint32_t declared, size_t actual) {
  Bytes b = {'M', 'T', 'r', 'k'};
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(declared >> (8 * i)));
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

TEST(MediaCheck, AcceptsEveryGeneratedFile) {
  const std::filesystem::path build = MARULE_BUILD_DIR;
  for (int i = 0; i < kAliasCount; ++i) {
    const auto alias = static_cast<Alias>(i);
    const auto bytes = ReadDataFile(build, AliasFile(alias), 1u << 20);
    ASSERT_TRUE(bytes) << AliasFile(alias);
    std::string why;
    EXPECT_TRUE(IsMusic(alias) ? CheckMidi(*bytes, &why) : CheckWave(*bytes, &why))
        << AliasFile(alias) << ": " << why;
  }
}

}  // namespace
}  // namespace marule
