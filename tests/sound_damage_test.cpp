// Every sound file of the game, each damaged in every way a disk or a download can damage
// it, under the real mixer (SDL's disk audio driver): only that channel falls silent, the
// others still load, and the game runs on into a match and ends normally.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "draw/ttf/font_glyphs.h"
#include "platform/sdl/sdl_media.h"
#include "sound/channels.h"
#include "test_support.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

enum class Damage { Missing, Empty, Garbage, Truncated };
constexpr Damage kDamages[] = {Damage::Missing, Damage::Empty, Damage::Garbage, Damage::Truncated};
const char* DamageName(Damage d) {
  switch (d) {
    case Damage::Missing:
      return "missing";
    case Damage::Empty:
      return "empty";
    case Damage::Garbage:
      return "garbage";
    case Damage::Truncated:
      return "truncated";
  }
  return "?";
}

void Spoil(const fs::path& file, Damage d) {
  const auto size = fs::file_size(file);
  switch (d) {
    case Damage::Missing:
      fs::remove(file);
      break;
    case Damage::Empty:
      fs::resize_file(file, 0);
      break;
    case Damage::Garbage: {
      // As long as the real file, none of it a header.
      std::string bytes(size, '\0');
      uint32_t x = 12345;
      for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
      std::ofstream(file, std::ios::binary | std::ios::trunc)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      break;
    }
    case Damage::Truncated:
      fs::resize_file(file, size / 2);  // cut in the middle of its samples or tracks
      break;
  }
}

struct Row {
  Alias alias;
  Damage damage;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << AliasFile(row.alias) << " " << DamageName(row.damage);
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (int i = 0; i < kAliasCount; ++i)
    for (Damage d : kDamages) rows.push_back({static_cast<Alias>(i), d});
  return rows;
}

std::string Name(const testing::TestParamInfo<Row>& info) {
  return std::string(AliasName(info.param.alias)) + "_" + DamageName(info.param.damage);
}

class DamagedSoundFile : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir_.path() / "out.raw").c_str(), 1);
    // Nobody listens: a millisecond a buffer keeps the file small while the game runs.
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }
  test::TempDir dir_;
};

TEST_P(DamagedSoundFile, SilencesOnlyItsChannelAndGameRuns) {
  const Row row = GetParam();
  const fs::path data = dir_.path() / "data";
  fs::create_directories(data);
  fs::copy_file(test::BuildDir() / "chara.bmp", data / "chara.bmp");
  fs::copy(test::BuildDir() / "snd", data / "snd");
  Spoil(data / AliasFile(row.alias), row.damage);

  SdlMediaDevice device(data);
  ASSERT_TRUE(device.HasAudio());
  RecordingMediaDevice media(&device);
  HeadlessConfig config;
  // Into a game, where the tune and the effects are played.
  config.events = {{2, Key::Z, KeyEventKind::Press}, {4, Key::Z, KeyEventKind::Press}};
  config.closeAfterFrames = 700;
  HeadlessPlatform platform(config, media);
  FontText text;
  GameWindow window(platform, data, text);
  bool checked = false;
  platform.onFrameEnd = [&](uint32_t frame) {
    if (frame != 600) return;
    checked = true;
    EXPECT_EQ(window.loop(), LoopKind::Match);
    for (int i = 0; i < kAliasCount; ++i) {
      const auto alias = static_cast<Alias>(i);
      EXPECT_EQ(device.IsLoaded(i), alias != row.alias) << AliasName(alias);
    }
  };
  EXPECT_EQ(window.Run(), 0);
  platform.Finish();
  EXPECT_TRUE(checked);
  EXPECT_EQ(platform.frame(), 701u);
  EXPECT_GT(media.Count("play Crs notify from 0"), 0) << "the match ran its rounds";
  for (int i = 0; i < kAliasCount; ++i) EXPECT_FALSE(device.IsLoaded(i)) << "closed at the end";
}

// Every sound file, each damage.
INSTANTIATE_TEST_SUITE_P(Files, DamagedSoundFile, testing::ValuesIn(Rows()), Name);

}  // namespace
}  // namespace marule
