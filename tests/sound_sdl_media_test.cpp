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

#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "platform/headless/recording_media.h"
#include "platform/sdl/sdl_media.h"
#include "platform/sdl/tune_synth.h"
#include "sound/channels.h"
#include "test_support.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

int Ch(Alias alias) {
  return static_cast<int>(alias);
}

const fs::path kBuild = MARULE_BUILD_DIR;
// Samples of at most this size count as silence.
constexpr int kSilence = 50;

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
  // Where a recording's seconds count from: the play, or the first sample clearly away
  // from silence after it (a tune's first note). The mixer writes silence as fast as the
  // machine goes while a stalled test gets to its play and the synthesiser to its first
  // note, so only the second gives a sound's own length.
  enum class From { Play, Onset };

  // Runs `setup` and then `play` on a fresh device over `data`, lets the mixer write
  // `seconds` of output after the play or the onset, runs `finish` and returns what it
  // wrote from there on (the silence while the device opened and loaded its files, and
  // before the onset, is left out).
  std::vector<int16_t> Record(const fs::path& data, double seconds, const Step& setup,
                              const Step& play = {}, const Step& finish = {},
                              From from = From::Play) {
    uintmax_t start = 0;
    {
      SdlMediaDevice device(data);
      EXPECT_TRUE(device.HasAudio()) << SDL_GetError();
      RecordingMediaDevice media(&device);
      SoundChannels channels(media);
      setup(device, channels);
      start = Written();
      if (play) play(device, channels);
      if (from == From::Onset) {
        uintmax_t scanned = start;
        EXPECT_TRUE(WaitFor([&] { return FindOnset(&scanned, &start); }))
            << "nothing sounded in the " << Written() - start << " bytes written";
      }
      const auto want = start + static_cast<uintmax_t>(seconds * SdlMediaDevice::kOutputRate *
                                                       SdlMediaDevice::kOutputChannels * 2);
      EXPECT_TRUE(WaitFor([&] { return Written() >= want; }))
          << "the mixer wrote " << Written() - start << " of the " << want - start
          << " bytes wanted";
      if (finish) finish(device, channels);
    }
    std::ifstream in(out_, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    start = std::min<uintmax_t>(start & ~uintmax_t{3}, raw.size());
    std::vector<int16_t> samples((raw.size() - start) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), raw.data() + start, samples.size() * 2);
    return samples;
  }

  // What the mixer has written out so far, in bytes.
  uintmax_t Written() const {
    std::error_code error;
    const uintmax_t size = fs::file_size(out_, error);
    return error ? 0 : size;
  }
  // Looks through what was written past *scanned for the first sample clearly away from
  // silence; true, with its stereo frame's offset in *onset, once there is one.
  bool FindOnset(uintmax_t* scanned, uintmax_t* onset) const {
    std::ifstream in(out_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(*scanned));
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 2 <= raw.size(); i += 2) {
      int16_t v;
      std::memcpy(&v, raw.data() + i, 2);
      if (std::abs(int{v}) > kSilence) {
        *onset = (*scanned + i) & ~uintmax_t{3};
        return true;
      }
    }
    *scanned += raw.size() & ~size_t{1};
    return false;
  }
  // Waits until `done` holds, for at most a minute of elapsed time: the disk driver
  // writes as fast as the machine lets it.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      SDL_Delay(1);
    }
    return true;
  }
  bool WaitForOutput(uintmax_t bytes) const {
    return WaitFor([&] { return Written() >= bytes; });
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
      },
      {}, From::Onset);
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
  // A tenth of real time: the second of WinO lasts ten, far longer than any stall of a
  // loaded machine between the plays below.
  setenv("SDL_DISKAUDIODELAY", "230", 1);
  Record(kBuild, 0, [this](SdlMediaDevice& device, SoundChannels& channels) {
    channels.ApplySoundSetting(0);
    channels.Play(Alias::WinO);
    // Two buffers mixed after the play: WinO is sounding (the first may have been mixed
    // just before it).
    constexpr uintmax_t kBuffer = 1024 * SdlMediaDevice::kOutputChannels * 2;
    ASSERT_TRUE(WaitForOutput(Written() + 2 * kBuffer)) << "the mixer wrote nothing more";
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

constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(SoundFonts, SdlSoundfontsNamesThemElseTheInstallScriptsSmallFontComesFirst) {
  // With none named, TimGM6mb wherever it is installed, also where FluidR3 is there too
  // and Debian's default-GM points to it.
  const std::vector<std::string> ours =
      fs::is_regular_file(kTimGM6mb) ? std::vector<std::string>{kTimGM6mb} : ChooseSoundFonts();
  struct Case {
    std::optional<std::string> named;
    std::vector<std::string> chosen;
  };
  const Case cases[] = {
      {"/a/one.sf2", {"/a/one.sf2"}},
      {"/a/one.sf2:/b/two.sf3", {"/a/one.sf2", "/b/two.sf3"}},
      {"/a/one.sf2;/b/two.sf2", {"/a/one.sf2", "/b/two.sf2"}},
      {":/a/one.sf2;;", {"/a/one.sf2"}},
      {"", ours},
      {":;", ours},
      {std::nullopt, ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named.value_or("(unset)"));
    test::ScopedEnv env("SDL_SOUNDFONTS", c.named);
    EXPECT_EQ(ChooseSoundFonts(), c.chosen);
  }
}

// The samples from the first one clearly away from silence, so two recordings of the
// same tune started in different mixer buffers line up.
std::vector<int16_t> FromOnset(const std::vector<int16_t>& s, double seconds) {
  size_t i = 0;
  while (i < s.size() && std::abs(int{s[i]}) <= kSilence) ++i;
  i &= ~size_t{1};
  const size_t n = static_cast<size_t>(seconds * SdlMediaDevice::kOutputRate) * 2;
  const auto at = [&](size_t k) { return s.begin() + static_cast<std::ptrdiff_t>(k); };
  return std::vector<int16_t>(at(i), at(std::min(s.size(), i + n)));
}

double RmsDb(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s) sum += static_cast<double>(v) * v;
  const double n = static_cast<double>(std::max<size_t>(s.size(), 1));
  return 10 * std::log10(sum / n / (32768.0 * 32768.0) + 1e-30);
}

double DifferenceDb(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  std::vector<int16_t> d(std::min(a.size(), b.size()));
  for (size_t i = 0; i < d.size(); ++i)
    d[i] = static_cast<int16_t>(std::clamp(int{a[i]} - int{b[i]}, -32768, 32767));
  return RmsDb(d);
}

// Our synthesiser against the mixer's own FluidSynth player on the same sound font: as
// loud, and apart from the reverb we leave out the very same samples, so the instruments,
// their chorus, the gain and the stereo picture are all as they were.
TEST_F(DiskAudio, TheTuneSoundsAsTheMixersOwnPlayerHasItLessTheReverb) {
  test::ScopedEnv env("SDL_SOUNDFONTS", std::nullopt);
  if (ChooseSoundFonts().empty()) {
    GTEST_SKIP() << "no General MIDI sound font installed";
  }
  constexpr double kSeconds = 8;
  const auto ours = Record(
      kBuild, kSeconds + 1, [](SdlMediaDevice&, SoundChannels& c) { c.ApplyMusicSetting(0); },
      [](SdlMediaDevice&, SoundChannels& c) { c.Play(Alias::BGM); }, {}, From::Onset);
  Mix_Music* theirs = nullptr;
  const auto mixer = Record(
      kBuild, kSeconds + 1,
      [&](SdlMediaDevice&, SoundChannels&) {
        // The device has offered the mixer the font it plays with itself.
        theirs = Mix_LoadMUS((kBuild / "snd/bgm.mid").c_str());
        ASSERT_NE(theirs, nullptr) << Mix_GetError();
      },
      [&](SdlMediaDevice&, SoundChannels&) { Mix_PlayMusic(theirs, 0); },
      [&](SdlMediaDevice&, SoundChannels&) {
        if (theirs) Mix_FreeMusic(theirs);
      },
      From::Onset);
  const auto a = FromOnset(ours, kSeconds), b = FromOnset(mixer, kSeconds);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NEAR(RmsDb(a), RmsDb(b), 0.5);
  // The reverb's tail lies some 23 dB under the tune here; without the chorus, at the
  // wrong gain or with the channels crossed the difference is within 16 dB of it.
  EXPECT_LT(DifferenceDb(a, b), RmsDb(b) - 20) << "tune " << RmsDb(b) << " dB";
}

// A copy of the sound font `from` with every sample turned upside down: a font that
// sounds as loud as the first, and whose tune is exactly the first one's, negated.
void WriteNegatedFont(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  ASSERT_GE(bytes.size(), 12u);
  ASSERT_EQ(std::string(bytes.data() + 8, 4), "sfbk") << from;
  bool negated = false;
  // RIFF chunks of even length: the LIST "sdta" holds "smpl", 16-bit samples.
  for (size_t list = 12; list + 12 <= bytes.size(); list += 8 + ((word(list + 4) + 1) & ~1u)) {
    if (std::string(bytes.data() + list + 8, 4) != "sdta") continue;
    const size_t end = list + 8 + word(list + 4);
    for (size_t sub = list + 12; sub + 8 <= end; sub += 8 + ((word(sub + 4) + 1) & ~1u)) {
      if (std::string(bytes.data() + sub, 4) != "smpl") continue;
      for (size_t i = sub + 8; i + 2 <= sub + 8 + word(sub + 4); i += 2) {
        int16_t v;
        std::memcpy(&v, bytes.data() + i, 2);
        v = static_cast<int16_t>(v == INT16_MIN ? INT16_MAX : -v);
        std::memcpy(bytes.data() + i, &v, 2);
      }
      negated = true;
    }
  }
  ASSERT_TRUE(negated) << "no samples in " << from;
  std::ofstream(to, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<int16_t> Negated(std::vector<int16_t> s) {
  for (int16_t& v : s) v = static_cast<int16_t>(v == INT16_MIN ? INT16_MAX : -v);
  return s;
}

TEST_F(DiskAudio, TheFontNamedInSdlSoundfontsIsTheOneHeard) {
  // The second font is built from the one the game plays with by itself.
  std::vector<std::string> fonts;
  {
    test::ScopedEnv env("SDL_SOUNDFONTS", std::nullopt);
    fonts = ChooseSoundFonts();
  }
  if (fonts.empty())
    GTEST_SKIP() << "no General MIDI sound font to build one from (scripts/install-deps "
                    "installs TimGM6mb)";
  const test::TempDir dir;
  const std::string first = fonts.front(), second = (dir.path() / "negated.sf2").string();
  ASSERT_NO_FATAL_FAILURE(WriteNegatedFont(first, second));
  auto tune = [&](const std::string& font) {
    test::ScopedEnv env("SDL_SOUNDFONTS", font);
    return FromOnset(
        Record(
            kBuild, 3,
            [](SdlMediaDevice& device, SoundChannels& c) {
              c.ApplyMusicSetting(0);
              EXPECT_TRUE(device.IsLoaded(Ch(Alias::BGM)));
            },
            [](SdlMediaDevice&, SoundChannels& c) { c.Play(Alias::BGM); }, {}, From::Onset),
        2);
  };
  const auto heard = tune(first), other = tune(second), again = tune(first);
  EXPECT_EQ(heard, again);
  // Another font's sound: the two differ about as much as either sounds, and the second
  // is the copy's own, the first tune upside down (to within FluidSynth's dither).
  EXPECT_GT(DifferenceDb(heard, other), RmsDb(heard) - 6);
  EXPECT_LT(DifferenceDb(heard, Negated(other)), RmsDb(heard) - 40) << "tune " << RmsDb(heard);
}

// Where no font loads, the mixer's own player (Timidity with the freepats set) plays it.
TEST_F(DiskAudio, WithoutAUsableSoundFontTheTuneStillPlays) {
  test::ScopedEnv env("SDL_SOUNDFONTS", "/nonexistent/no.sf2");
  const auto music = Record(
      kBuild, 3, [](SdlMediaDevice&, SoundChannels& c) { c.ApplyMusicSetting(0); },
      [](SdlMediaDevice& device, SoundChannels& c) {
        c.Play(Alias::BGM);
        EXPECT_TRUE(device.MusicPlaying());
      },
      {}, From::Onset);
  size_t loud = 0;
  for (int16_t v : music) loud += std::abs(int{v}) > 300;
  EXPECT_GT(loud, music.size() / 10) << "peak " << Peak(music);
}

}  // namespace
}  // namespace marule
