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
#include <memory>
#include <string>
#include <vector>

#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "platform/headless/recording_media.h"
#include "platform/sdl/sdl_media.h"
#include "platform/sdl/sound_log.h"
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
    // A millisecond a buffer of 1024 frames: some twenty times real time, unless a test
    // needs the sound to last in real time. Not as fast as the mixer can go: a test
    // stalled on a loaded machine would have it write gigabytes of silence meanwhile.
    setenv("SDL_DISKAUDIODELAY", "1", 1);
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
      // The seconds count from what was written once the play returned (or from the onset):
      // the mixer writes a buffer a millisecond, so seconds counted from before the play
      // could all be written while the test is held up for a moment before it, and the
      // device would close before the sound was ever mixed.
      uintmax_t counted = Written();
      if (from == From::Onset) {
        uintmax_t scanned = start;
        EXPECT_TRUE(WaitFor([&] { return FindOnset(&scanned, &start); }))
            << "nothing sounded in the " << Written() - start << " bytes written";
        counted = start;
      }
      const auto want = counted + static_cast<uintmax_t>(seconds * SdlMediaDevice::kOutputRate *
                                                         SdlMediaDevice::kOutputChannels * 2);
      EXPECT_TRUE(WaitFor([&] { return Written() >= want; }))
          << "the mixer wrote " << Written() - counted << " of the " << want - counted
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
    // A piece at a time: the file grows while it is read.
    std::ifstream in(out_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(*scanned));
    std::vector<char> raw(1 << 20);
    in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    raw.resize(static_cast<size_t>(in.gcount()));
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
        channels.ApplyMusicSetting(OnOff::On);
        channels.ApplySoundSetting(OnOff::On);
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
        channels.ApplySoundSetting(OnOff::On);
        channels.ApplySoundSetting(OnOff::Off);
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
        channels.ApplyMusicSetting(OnOff::On);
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
    channels.ApplyMusicSetting(OnOff::On);
    channels.Play(Alias::BGM);
    channels.StopMusic();
    EXPECT_FALSE(device.MusicPlaying());
    channels.ApplyMusicSetting(OnOff::Off);
    channels.Play(Alias::BGM);
    EXPECT_FALSE(device.MusicPlaying());
  });
}

TEST_F(DiskAudio, APlayRestartsItsOwnChannelAndLeavesOthersSounding) {
  // A tenth of real time: the second of WinO lasts ten, far longer than any stall of a
  // loaded machine between the plays below.
  setenv("SDL_DISKAUDIODELAY", "230", 1);
  Record(kBuild, 0, [this](SdlMediaDevice& device, SoundChannels& channels) {
    channels.ApplySoundSetting(OnOff::On);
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

// A data folder where every file but dec.wav (and bgo_x.wav, a link to it) is missing,
// damaged or out of reach in its own way.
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
    // Links: one out of the data folder to a good sound elsewhere, one to a file inside.
    fs::create_symlink(kBuild / "snd/bgo_o.wav", data_ / "snd/bgo_o.wav");
    fs::create_symlink("dec.wav", data_ / "snd/bgo_x.wav");
  }
  void TearDown() override {
    fs::remove_all(data_);
    DiskAudio::TearDown();
  }
  fs::path data_;
};

TEST_F(DamagedFolder, OnlyTheDamagedAliasesFallSilent) {
  const Step setup = [this](SdlMediaDevice& device, SoundChannels& channels) {
    channels.ApplyMusicSetting(OnOff::On);
    channels.ApplySoundSetting(OnOff::On);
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
      EXPECT_EQ(device.IsLoaded(Ch(alias)), alias == Alias::Dec || alias == Alias::BingoX)
          << AliasName(alias);
      channels.Play(alias);
    }
    EXPECT_LE(device.PlayingChannels(), 2);  // Dec and BingoX, unless they have finished
    EXPECT_FALSE(device.MusicPlaying());
    channels.CloseAll();
    channels.CloseAll();  // closing what is closed does nothing
    channels.ApplySoundSetting(OnOff::On);
  };
  const auto samples =
      Record(data_, 0.3, setup, [](SdlMediaDevice&, SoundChannels& c) { c.Play(Alias::Dec); });
  EXPECT_GT(Peak(samples), 0);
}

// Each file that stays silent is named once a start, with why, however often it is opened.
TEST_F(DamagedFolder, EachSilentFileIsNamedOnceWithWhy) {
  testing::internal::CaptureStderr();
  Record(data_, 0, [](SdlMediaDevice&, SoundChannels& channels) {
    channels.ApplyMusicSetting(OnOff::On);
    channels.ApplySoundSetting(OnOff::On);
    // The settings screen reopens them.
    channels.ApplyMusicSetting(OnOff::Off);
    channels.ApplyMusicSetting(OnOff::On);
    channels.ApplySoundSetting(OnOff::Off);
    channels.ApplySoundSetting(OnOff::On);
  });
  const std::string said = testing::internal::GetCapturedStderr();
  const std::pair<std::string, std::string> silent[] = {
      {"bgm.mid", "not a MIDI file"},
      {"move.wav", "is a folder, not a file"},
      {"seto.wav", "not a RIFF WAVE file"},
      {"setx.wav", "not a RIFF WAVE file"},
      {"win_o.wav", "a chunk runs past the end of the file"},
      {"rdy.wav", "not found"},
      {"bgo_o.wav", "leads out of the data folder, to " + (kBuild / "snd/bgo_o.wav").string() +
                        " (by the link snd/bgo_o.wav)"},
  };
  for (const auto& [file, why] : silent) {
    const std::string line =
        "marule: cannot play '" + (data_ / "snd" / file).string() + "': " + why + "\n";
    EXPECT_EQ(test::Occurrences(said, line), 1u) << line << said;
  }
  // All but dec.wav and the link to it within the folder.
  EXPECT_EQ(test::Occurrences(said, "marule: cannot play"), kAliasCount - 2u) << said;
  EXPECT_EQ(test::Occurrences(said, "dec.wav"), 0u) << said;
  EXPECT_EQ(test::Occurrences(said, "bgo_x.wav"), 0u) << said;
}

TEST_F(DiskAudio, WithoutTheSoundFolderOneLineSaysSo) {
  const fs::path data =
      fs::path(testing::TempDir()) / ("marule_nosnd_" + std::to_string(::getpid()));
  fs::create_directories(data);
  testing::internal::CaptureStderr();
  Record(data, 0, [](SdlMediaDevice&, SoundChannels& channels) {
    channels.ApplyMusicSetting(OnOff::On);
    channels.ApplySoundSetting(OnOff::On);
    channels.ApplySoundSetting(OnOff::On);
  });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(test::Occurrences(said, "marule: no sound folder '" + (data / "snd").string() +
                                        "': the game plays without its sounds\n"),
            1u)
      << said;
  EXPECT_EQ(test::Occurrences(said, "cannot play"), 0u) << said;
  fs::remove_all(data);
}

// The game's own font, named in SDL_SOUNDFONTS: the tune is synthesised live with it.
// Null when there is no font to name.
std::unique_ptr<test::ScopedEnv> SynthesiseLive() {
  std::vector<std::string> fonts;
  {
    test::ScopedEnv env("SDL_SOUNDFONTS", std::nullopt);
    fonts = ChooseSoundFonts();
  }
  if (fonts.empty()) return nullptr;
  return std::make_unique<test::ScopedEnv>("SDL_SOUNDFONTS", fonts.front());
}

// A tune FluidSynth complains about at every event: a program change to an instrument the
// font does not have, five thousand times over, all at its first tick.
TEST_F(DiskAudio, AHostileTuneCannotFloodTheTerminal) {
  const auto live = SynthesiseLive();
  if (!live) GTEST_SKIP() << "no General MIDI sound font installed";
  const fs::path data =
      fs::path(testing::TempDir()) / ("marule_flood_" + std::to_string(::getpid()));
  fs::create_directories(data / "snd");
  std::vector<uint8_t> track = {0x00, 0xB0, 0x00, 0x7D};  // bank 125
  for (int i = 0; i < 5000; ++i)
    track.insert(track.end(), {0x00, 0xC0, static_cast<uint8_t>(i & 0x7F)});
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> midi = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                               0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
  for (int shift = 24; shift >= 0; shift -= 8)
    midi.push_back(static_cast<uint8_t>(track.size() >> shift));
  midi.insert(midi.end(), track.begin(), track.end());
  std::ofstream(data / "snd/bgm.mid", std::ios::binary)
      .write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
  testing::internal::CaptureStderr();
  Record(
      data, 1,
      [](SdlMediaDevice&, SoundChannels& channels) { channels.ApplyMusicSetting(OnOff::On); },
      [](SdlMediaDevice&, SoundChannels& channels) { channels.Play(Alias::BGM); });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_GT(test::Occurrences(said, "marule: FluidSynth"), 0u) << said;
  EXPECT_LE(test::Occurrences(said, "\n"), SoundLog::kLibraryLines + 1u + 4)
      << said;  // and SDL's disk driver
  fs::remove_all(data);
}

TEST_F(DiskAudio, WithoutAnAudioDeviceEveryAliasIsSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlMediaDevice device(kBuild);
  EXPECT_FALSE(device.HasAudio());
  SoundChannels channels(device);
  channels.ApplyMusicSetting(OnOff::On);
  channels.ApplySoundSetting(OnOff::On);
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

// However often and under whatever names a font file is named, it is loaded once, where it
// was named last: a font loaded later takes precedence, so that one still does.
TEST(SoundFonts, EachFileIsLoadedOnceWhereItWasNamedLast) {
  if (!fs::is_regular_file(kTimGM6mb)) GTEST_SKIP() << "needs TimGM6mb";
  const fs::path dir =
      fs::path(testing::TempDir()) / ("marule_fonts_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  fs::copy_file(kTimGM6mb, dir / "a.sf2", fs::copy_options::overwrite_existing);
  fs::copy_file(kTimGM6mb, dir / "b.sf2", fs::copy_options::overwrite_existing);
  fs::create_symlink("a.sf2", dir / "link.sf2");
  const std::string a = dir / "a.sf2", b = dir / "b.sf2", link = dir / "link.sf2",
                    dotted = dir / "sub/../a.sf2", missing = dir / "missing.sf2";
  struct Case {
    std::vector<std::string> named, loaded;
  };
  const Case cases[] = {
      {{a, a}, {a}},
      {{a, b, a}, {b, a}},
      {{a, b, link}, {b, link}},
      {{dotted, b, a, b}, {a, b}},
      {std::vector<std::string>(200, a), {a}},
      {{missing, a, missing}, {a}},
  };
  SoundLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named.front() + " and " + std::to_string(c.named.size() - 1) + " more");
    const std::unique_ptr<TuneSynth> synth = TuneSynth::Create(c.named, 44100, log);
    ASSERT_TRUE(synth);
    EXPECT_EQ(synth->LoadedFonts(), c.loaded);
  }
  fs::remove_all(dir);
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
  const auto live = SynthesiseLive();
  if (!live) GTEST_SKIP() << "no General MIDI sound font installed";
  constexpr double kSeconds = 8;
  const auto ours = Record(
      kBuild, kSeconds + 1,
      [](SdlMediaDevice&, SoundChannels& c) { c.ApplyMusicSetting(OnOff::On); },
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
              c.ApplyMusicSetting(OnOff::On);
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

// Where no font loads, the mixer's own player (Timidity with the freepats set) plays it,
// and one line for each font says why it did not load.
TEST_F(DiskAudio, WithoutAUsableSoundFontTheTuneStillPlays) {
  const fs::path dir =
      fs::path(testing::TempDir()) / ("marule_badfonts_" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder.sf2");
  std::ofstream(dir / "text.sf2") << "not a sound font at all";
  std::ofstream(dir / "riff.sf2") << "RIFF\x10\0\0\0sfbkLIST\x04\0\0\0INFO";
  const std::pair<std::string, std::string> bad[] = {
      {"/nonexistent/no.sf2", "No such file or directory"},
      {dir / "folder.sf2", "not a regular file"},
      {dir / "text.sf2", ""},  // whatever FluidSynth says
      {dir / "riff.sf2", ""},
  };
  std::string named;
  for (const auto& [font, why] : bad) named += font + ":";
  test::ScopedEnv env("SDL_SOUNDFONTS", named);
  testing::internal::CaptureStderr();
  const auto music = Record(
      kBuild, 3, [](SdlMediaDevice&, SoundChannels& c) { c.ApplyMusicSetting(OnOff::On); },
      [](SdlMediaDevice& device, SoundChannels& c) {
        c.Play(Alias::BGM);
        EXPECT_TRUE(device.MusicPlaying());
      },
      {}, From::Onset);
  const std::string said = testing::internal::GetCapturedStderr();
  size_t loud = 0;
  for (int16_t v : music) loud += std::abs(int{v}) > 300;
  EXPECT_GT(loud, music.size() / 10) << "peak " << Peak(music);
  for (const auto& [font, why] : bad) {
    const std::string line = "marule: cannot load the sound font '" + font + "': " + why;
    EXPECT_EQ(test::Occurrences(said, line), 1u) << line << "\n" << said;
  }
  EXPECT_EQ(test::Occurrences(said, "; the tune plays through Timidity\n"), std::size(bad)) << said;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace marule

namespace marule {
namespace {

// The font is read at start-up, but an instrument's samples only once the tune selects it:
// whatever becomes of the file in between, the game plays on, and where the tune falls
// silent one line says why.
TEST_F(DiskAudio, TheTunePlaysOnWhateverBecomesOfItsSoundFont) {
  if (!fs::is_regular_file(kTimGM6mb)) GTEST_SKIP() << "needs TimGM6mb";
  const fs::path font =
      fs::path(testing::TempDir()) / ("marule_font_" + std::to_string(::getpid()) + ".sf2");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    bool whole;    // the tune sounds as it does with the font untouched
    size_t lines;  // saying that the font broke
  };
  const Case cases[] = {
      {"untouched", [](const fs::path&) {}, true, 0},
      {"deleted", [](const fs::path& f) { fs::remove(f); }, true, 0},
      {"unreadable", [](const fs::path& f) { fs::permissions(f, fs::perms::none); }, true, 0},
      // What was read at start-up (the piano every channel starts on, the drums) still
      // sounds; the instruments the tune selects later do not.
      {"overwritten", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "no font"; },
       false, 1},
      {"emptied", [](const fs::path& f) { fs::resize_file(f, 0); }, false, 1},
      {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 3); }, false, 1},
  };
  std::vector<int16_t> untouched;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(kTimGM6mb, font, fs::copy_options::overwrite_existing);
    test::ScopedEnv env("SDL_SOUNDFONTS", font.string());
    testing::internal::CaptureStderr();
    const auto music = Record(
        kBuild, 2,
        [&](SdlMediaDevice&, SoundChannels& channels) {
          channels.ApplyMusicSetting(OnOff::On);
          c.change(font);
        },
        [](SdlMediaDevice&, SoundChannels& channels) { channels.Play(Alias::BGM); },
        // And again, from what is left of the font. Not in the recording: when the mixer
        // runs between two plays in a row is up to the machine, and that would move the
        // tune the recording holds.
        [](SdlMediaDevice& device, SoundChannels& channels) {
          channels.Play(Alias::BGM);
          EXPECT_TRUE(device.MusicPlaying());
        },
        From::Onset);
    const std::string said = testing::internal::GetCapturedStderr();
    const auto tune = FromOnset(music, 1.5);
    if (untouched.empty()) untouched = tune;
    EXPECT_GT(Peak(tune), 1000);
    EXPECT_EQ(tune == untouched, c.whole);
    EXPECT_EQ(test::Occurrences(said, "can no longer be read"), c.lines) << said;
    EXPECT_EQ(test::Occurrences(said, "FluidSynth"), 0u) << said;
    std::error_code error;
    fs::permissions(font, fs::perms::owner_all, error);
    fs::remove(font, error);
  }
}

}  // namespace
}  // namespace marule

namespace marule {
namespace {

// What the mixer wrote from byte `from` on, as samples.
std::vector<int16_t> WrittenFrom(const fs::path& out, uintmax_t from) {
  std::ifstream in(out, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from & ~uintmax_t{3}));
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(raw.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

constexpr uintmax_t kMixerBufferBytes = 1024 * SdlMediaDevice::kOutputChannels * 2;
constexpr uintmax_t kSecondBytes =
    SdlMediaDevice::kOutputRate * SdlMediaDevice::kOutputChannels * 2;

// By default the tune plays from the recording the build made of it; naming a font in
// SDL_SOUNDFONTS synthesises it live, and so does a recording that cannot be played, with
// one line saying why.
TEST_F(DiskAudio, TheTunePlaysFromItsRecordingUnlessAFontIsNamedOrItCannotPlay) {
  const auto live = SynthesiseLive();
  if (!live) GTEST_SKIP() << "no General MIDI sound font installed";
  const std::string font = std::getenv("SDL_SOUNDFONTS");
  const test::TempDir dir;
  fs::create_directories(dir.path() / "snd");
  fs::copy_file(kBuild / "snd/bgm.mid", dir.path() / "snd/bgm.mid");
  const fs::path recording = dir.path() / "snd/bgm.ogg";
  const auto asBuilt = [&] {
    fs::copy_file(kBuild / "snd/bgm.ogg", recording, fs::copy_options::overwrite_existing);
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    std::optional<std::string> named;  // SDL_SOUNDFONTS
    bool fromRecording;
    const char* why;  // in the line saying the tune is synthesised live, if one does
  };
  const Case cases[] = {
      {"as built", asBuilt, std::nullopt, true, nullptr},
      {"as built, SDL_SOUNDFONTS naming no font", asBuilt, ":;", true, nullptr},
      {"as built, SDL_SOUNDFONTS naming the game's own font", asBuilt, font, false, nullptr},
      {"missing", [&] { fs::remove(recording); }, std::nullopt, false, "not found"},
      {"a folder", [&] { fs::create_directories(recording); }, std::nullopt, false,
       "is a folder, not a file"},
      {"not a recording", [&] { std::ofstream(recording) << "not a recording"; }, std::nullopt,
       false, "Not an Ogg Vorbis audio stream"},
      {"cut short in its header",
       [&] {
         asBuilt();
         fs::resize_file(recording, 40);
       },
       std::nullopt, false, "Not an Ogg Vorbis audio stream"},
  };
  auto heard = [&](const Case& c, std::string* said) {
    std::error_code error;
    fs::remove_all(recording, error);
    c.make();
    test::ScopedEnv env("SDL_SOUNDFONTS", c.named);
    testing::internal::CaptureStderr();
    const auto tune =
        FromOnset(Record(
                      dir.path(), 3,
                      [&](SdlMediaDevice& device, SoundChannels& channels) {
                        channels.ApplyMusicSetting(OnOff::On);
                        EXPECT_TRUE(device.IsLoaded(Ch(Alias::BGM)));
                        EXPECT_EQ(device.PlaysRecording(Ch(Alias::BGM)), c.fromRecording);
                        // Reopened from the settings screen: still one line.
                        channels.ApplyMusicSetting(OnOff::Off);
                        channels.ApplyMusicSetting(OnOff::On);
                      },
                      [](SdlMediaDevice&, SoundChannels& channels) { channels.Play(Alias::BGM); },
                      {}, From::Onset),
                  2);
    *said = testing::internal::GetCapturedStderr();
    return tune;
  };
  std::string said;
  const auto fromRecording = heard(cases[0], &said);
  const auto synthesised = heard(cases[2], &said);
  // The same tune, as loud as the synthesiser plays it, but not the synthesiser's.
  EXPECT_NEAR(RmsDb(fromRecording), RmsDb(synthesised), 1.5);
  EXPECT_NE(fromRecording, synthesised);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tune = heard(c, &said);
    EXPECT_EQ(tune, c.fromRecording ? fromRecording : synthesised);
    const std::string line =
        "marule: cannot play the tune's recording '" + recording.string() + "': ";
    EXPECT_EQ(test::Occurrences(said, line), c.why ? 1u : 0u) << said;
    if (c.why) {
      EXPECT_EQ(test::Occurrences(said, line + c.why), 1u) << said;
      EXPECT_EQ(test::Occurrences(said, "; the tune is synthesised live\n"), 1u) << said;
    }
  }
}

// The match restarts the tune with a play while it sounds, and the title stops it: the
// recording starts again from its very first sample, cutting itself off, or falls silent.
TEST_F(DiskAudio, ThePlayCommandsRestartAndSilenceTheRecording) {
  test::ScopedEnv env("SDL_SOUNDFONTS", std::nullopt);
  struct Case {
    const char* name;
    std::function<void(SoundChannels&)> act;
    bool restarted;  // else silent
  };
  const Case cases[] = {
      {"played again", [](SoundChannels& c) { c.Play(Alias::BGM); }, true},
      {"stopped", [](SoundChannels& c) { c.StopMusic(); }, false},
      {"closed", [](SoundChannels& c) { c.CloseAll(); }, false},
      {"reopened on nothing", [](SoundChannels& c) { c.ApplyMusicSetting(OnOff::Off); }, false},
  };
  std::vector<int16_t> top;  // the recording's first half second, from its first note
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uintmax_t before = 0, mark = 0;
    {
      SdlMediaDevice device(kBuild);
      RecordingMediaDevice media(&device);
      SoundChannels channels(media);
      channels.ApplyMusicSetting(OnOff::On);
      ASSERT_TRUE(device.PlaysRecording(Ch(Alias::BGM)));
      uintmax_t scanned = Written(), onset = 0;
      channels.Play(Alias::BGM);
      ASSERT_TRUE(WaitFor([&] { return FindOnset(&scanned, &onset); })) << "the tune's first note";
      ASSERT_TRUE(WaitForOutput(onset + kSecondBytes)) << "a second of the tune";
      if (top.empty()) top = FromOnset(WrittenFrom(out_, onset), 0.5);
      // The disk device writes a buffer a millisecond: a test held up for a moment after the
      // command finds the new player's first buffers already written, so a restart is looked
      // for from before the command, and silence only after it.
      before = Written();
      c.act(channels);
      mark = Written();
      EXPECT_EQ(device.MusicPlaying(), c.restarted);
      ASSERT_TRUE(WaitForOutput(mark + kSecondBytes)) << "a second after the command";
    }
    const auto after = WrittenFrom(out_, c.restarted ? before : mark);
    ASSERT_GE(top.size(), 1000u);
    if (c.restarted) {
      EXPECT_NE(std::search(after.begin(), after.end(), top.begin(), top.end()), after.end())
          << "the tune's top, alone, after the play";
    } else {
      // Past what the mixer may have mixed before the command and written after it.
      const size_t skip = 2 * kMixerBufferBytes / 2;
      ASSERT_GT(after.size(), skip);
      EXPECT_EQ(Peak({after.begin() + static_cast<std::ptrdiff_t>(skip), after.end()}), 0);
    }
  }
}

}  // namespace
}  // namespace marule
