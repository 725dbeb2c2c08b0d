// The SDL media device on SDL's "disk" audio driver: what the mixer writes out is what a
// player would hear.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/recording_media.h"
#include "platform/sdl/sdl_media.h"
#include "sound/channels.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

int Ch(Alias alias) {
  return static_cast<int>(alias);
}

const fs::path kBuild = MARULE_BUILD_DIR;

class DiskAudio : public testing::Test {
 protected:
  void SetUp() override {
    out_ = fs::path(testing::TempDir()) / ("marule_disk_" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
    // As fast as the mixer can go, unless a test needs the sound to last in real time.
    setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::error_code error;
    fs::remove(out_, error);
  }

  using Step = std::function<void(SdlMediaDevice&, SoundChannels&)>;

  // Runs `setup` and then `play` on a fresh device over `data`, lets the mixer write
  // `seconds` of output after that, and returns what it wrote from `play` on (the silence
  // while the device opened and loaded its files is left out).
  std::vector<int16_t> Record(const fs::path& data, double seconds, const Step& setup,
                              const Step& play = {}) {
    uintmax_t start = 0;
    {
      SdlMediaDevice device(data);
      EXPECT_TRUE(device.HasAudio()) << SDL_GetError();
      RecordingMediaDevice media(&device);
      SoundChannels channels(media);
      setup(device, channels);
      std::error_code error;
      start = fs::file_size(out_, error);
      if (play) play(device, channels);
      const auto want = start + static_cast<uintmax_t>(seconds * SdlMediaDevice::kOutputRate *
                                                       SdlMediaDevice::kOutputChannels * 2);
      for (int waited = 0; fs::file_size(out_, error) < want && waited < 20000; ++waited) {
        SDL_Delay(1);
      }
    }
    std::ifstream in(out_, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    start = std::min<uintmax_t>(start & ~uintmax_t{3}, raw.size());
    std::vector<int16_t> samples((raw.size() - start) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), raw.data() + start, samples.size() * 2);
    return samples;
  }

  static int Peak(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int{v}));
    return peak;
  }

  fs::path out_;
};

TEST_F(DiskAudio, AnEffectSoundsWhenOnAndIsSilentWhenOpenedOnNull) {
  const auto on = Record(
      kBuild, 0.5,
      [](SdlMediaDevice& device, SoundChannels& channels) {
        channels.ApplyMusicSetting(0);
        channels.ApplySoundSetting(0);
        for (int i = 0; i < kAliasCount; ++i) {
          const auto alias = static_cast<Alias>(i);
          EXPECT_TRUE(device.IsLoaded(Ch(alias))) << AliasName(alias);
        }
      },
      [](SdlMediaDevice&, SoundChannels& channels) { channels.Play(Alias::SetO); });
  EXPECT_GT(Peak(on), 8000);

  const auto off = Record(
      kBuild, 0.5,
      [](SdlMediaDevice& device, SoundChannels& channels) {
        channels.ApplySoundSetting(0);
        channels.ApplySoundSetting(1);
        EXPECT_FALSE(device.IsLoaded(Ch(Alias::SetO)));
      },
      [](SdlMediaDevice&, SoundChannels& channels) {
        channels.Play(Alias::SetO);
        channels.Play(Alias::Crs);
      });
  ASSERT_FALSE(off.empty());
  EXPECT_EQ(Peak(off), 0);
}

TEST_F(DiskAudio, TheTunePlaysAndStops) {
  const auto music = Record(
      kBuild, 3.0,
      [](SdlMediaDevice& device, SoundChannels& channels) {
        channels.ApplyMusicSetting(0);
        EXPECT_TRUE(device.IsLoaded(Ch(Alias::BGM)));
      },
      [](SdlMediaDevice& device, SoundChannels& channels) {
        channels.Play(Alias::BGM);
        EXPECT_TRUE(device.MusicPlaying());
      });
  // Music, not a click: a good share of the samples are well away from silence.
  size_t loud = 0;
  for (int16_t v : music) loud += std::abs(int{v}) > 300;
  EXPECT_GT(loud, music.size() / 10) << "peak " << Peak(music);

  Record(kBuild, 0, [](SdlMediaDevice& device, SoundChannels& channels) {
    channels.ApplyMusicSetting(0);
    channels.Play(Alias::BGM);
    channels.StopMusic();
    EXPECT_FALSE(device.MusicPlaying());
    channels.ApplyMusicSetting(1);
    channels.Play(Alias::BGM);
    EXPECT_FALSE(device.MusicPlaying());
  });
}

TEST_F(DiskAudio, APlayRestartsItsOwnChannelAndLeavesOthersSounding) {
  setenv("SDL_DISKAUDIODELAY", "23", 1);  // real time: the sounds outlast the test's pauses
  Record(kBuild, 0, [](SdlMediaDevice& device, SoundChannels& channels) {
    channels.ApplySoundSetting(0);
    channels.Play(Alias::WinO);
    SDL_Delay(10);
    channels.Play(Alias::WinO);
    EXPECT_EQ(device.PlayingChannels(), 1);
    channels.Play(Alias::BingoO);
    EXPECT_EQ(device.PlayingChannels(), 2);
    EXPECT_NE(device.MixerChannelOf(Ch(Alias::WinO)), device.MixerChannelOf(Ch(Alias::BingoO)));
    // Reopening one alias cuts only that one.
    device.Open({Ch(Alias::WinO), "WinO"}, "snd/win_o.wav");
    EXPECT_EQ(device.PlayingChannels(), 1);
    EXPECT_TRUE(device.IsLoaded(Ch(Alias::BingoO)));
  });
}

// A data folder where every file but dec.wav is missing or damaged in its own way.
class DamagedFolder : public DiskAudio {
 protected:
  void SetUp() override {
    DiskAudio::SetUp();
    data_ = fs::path(testing::TempDir()) / ("marule_snd_" + std::to_string(::getpid()));
    fs::create_directories(data_ / "snd");
    const auto copy = [&](const char* name, const fs::path& to) {
      fs::copy_file(kBuild / "snd" / name, to, fs::copy_options::overwrite_existing);
    };
    copy("dec.wav", data_ / "snd/dec.wav");
    copy("win_o.wav", data_ / "stray.wav");  // a good file, but only reachable by "../"
    std::ofstream(data_ / "snd/seto.wav") << "this is not a sound";
    std::ofstream(data_ / "snd/setx.wav");  // empty
    std::ofstream(data_ / "snd/bgm.mid") << "MThd";
    copy("win_o.wav", data_ / "snd/win_o.wav");
    fs::resize_file(data_ / "snd/win_o.wav", 300);   // truncated
    fs::create_directories(data_ / "snd/move.wav");  // a folder in a file's place
  }
  void TearDown() override {
    fs::remove_all(data_);
    DiskAudio::TearDown();
  }
  fs::path data_;
};

TEST_F(DamagedFolder, OnlyTheDamagedAliasesFallSilent) {
  const Step setup = [this](SdlMediaDevice& device, SoundChannels& channels) {
    channels.ApplyMusicSetting(0);
    channels.ApplySoundSetting(0);
    // Nothing is opened from outside the data folder, nor on a channel that does not exist.
    const fs::path outside = data_ / "stray.wav";
    for (const std::string& odd : {std::string("../stray.wav"), std::string("snd/../../stray.wav"),
                                   outside.string(), std::string("snd/")}) {
      device.Open({Ch(Alias::Sus), "Sus"}, odd);
      EXPECT_FALSE(device.IsLoaded(Ch(Alias::Sus))) << odd;
    }
    for (int bad : {-1, kMediaChannels, 1000}) {
      device.Open({bad, "Nobody"}, "snd/dec.wav");
      device.Play({bad, "Nobody"});
      device.Stop({bad, "Nobody"});
      device.Close({bad, "Nobody"});
      EXPECT_FALSE(device.IsLoaded(bad));
    }
    for (int i = 0; i < kAliasCount; ++i) {
      const auto alias = static_cast<Alias>(i);
      EXPECT_EQ(device.IsLoaded(Ch(alias)), alias == Alias::Dec) << AliasName(alias);
      channels.Play(alias);
    }
    EXPECT_LE(device.PlayingChannels(), 1);  // Dec, unless it has finished already
    EXPECT_FALSE(device.MusicPlaying());
    channels.CloseAll();
    channels.CloseAll();  // closing what is closed does nothing
    channels.ApplySoundSetting(0);
  };
  const auto samples =
      Record(data_, 0.3, setup, [](SdlMediaDevice&, SoundChannels& c) { c.Play(Alias::Dec); });
  EXPECT_GT(Peak(samples), 0);
}

TEST_F(DiskAudio, WithoutAnAudioDeviceEveryAliasIsSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlMediaDevice device(kBuild);
  EXPECT_FALSE(device.HasAudio());
  SoundChannels channels(device);
  channels.ApplyMusicSetting(0);
  channels.ApplySoundSetting(0);
  channels.Play(Alias::SetO);
  channels.Play(Alias::BGM);
  EXPECT_FALSE(device.IsLoaded(Ch(Alias::SetO)));
  EXPECT_EQ(device.PlayingChannels(), 0);
  channels.CloseAll();
}

}  // namespace
}  // namespace marule
