// The command strings the sound channels send, in the order the mixer must see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/recording_media.h"
#include "sound/channels.h"

namespace marule {
namespace {

using Commands = std::vector<std::string>;

// Closing and opening go through the effects in different orders: here Ready is thirteenth, after
// Sus, while in kOpenEffects it is fourth, after SetX. The lists therefore can't be generated from
// one another. BGM is in none of them, because the music setting handles it separately.
const Commands kCloseEffects = {"close Move",   "close SetO",   "close SetX",    "close Attack",
                                "close Block",  "close Vanish", "close Penalty", "close BingoO",
                                "close BingoX", "close WinO",   "close WinX",    "close Sus",
                                "close Ready",  "close Crs",    "close Dec"};
const Commands kOpenEffects = {
    "open snd/move.wav alias Move",     "open snd/seto.wav alias SetO",
    "open snd/setx.wav alias SetX",     "open snd/rdy.wav alias Ready",
    "open snd/attack.wav alias Attack", "open snd/block.wav alias Block",
    "open snd/vanish.wav alias Vanish", "open snd/penalty.wav alias Penalty",
    "open snd/bgo_o.wav alias BingoO",  "open snd/bgo_x.wav alias BingoX",
    "open snd/win_o.wav alias WinO",    "open snd/win_x.wav alias WinX",
    "open snd/sus.wav alias Sus",       "open snd/crs.wav alias Crs",
    "open snd/dec.wav alias Dec"};
// The same order as kOpenEffects, with the word null in place of each file. A switched-off effect
// is thus reopened on nothing rather than left closed.
const Commands kOpenEffectsNull = {
    "open null alias Move",   "open null alias SetO",    "open null alias SetX",
    "open null alias Ready",  "open null alias Attack",  "open null alias Block",
    "open null alias Vanish", "open null alias Penalty", "open null alias BingoO",
    "open null alias BingoX", "open null alias WinO",    "open null alias WinX",
    "open null alias Sus",    "open null alias Crs",     "open null alias Dec"};

// Flattens the parts into one list in the order given, so a single EXPECT_EQ checks the order, the
// number and the absence of stray commands across several groups.
Commands Join(std::initializer_list<Commands> parts) {
  Commands out;
  for (const Commands& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(SoundChannels, StartUpSettingFlipsAndShutdownSendTheirCommandsInOrder) {
  RecordingMediaDevice media;
  SoundChannels channels(media);

  // Nothing has been opened yet, but the expected list still starts with the closes: applying a
  // setting sends close before open whatever went before.
  channels.ApplyMusicSetting(OnOff::On);
  channels.ApplySoundSetting(OnOff::On);
  EXPECT_EQ(media.Commands(),
            Join({{"close BGM", "open snd/bgm.mid alias BGM"}, kCloseEffects, kOpenEffects}));

  struct Flip {
    bool music;
    OnOff value;
    Commands expected;
  };
  // The rows share one SoundChannels object and run in sequence, each side going off and then on
  // again, so that both end switched on. A music row expects no effect commands, and an effects
  // row no BGM commands.
  const Flip flips[] = {
      {true, OnOff::Off, {"close BGM", "open null alias BGM"}},
      {true, OnOff::On, {"close BGM", "open snd/bgm.mid alias BGM"}},
      {false, OnOff::Off, Join({kCloseEffects, kOpenEffectsNull})},
      {false, OnOff::On, Join({kCloseEffects, kOpenEffects})},
  };
  for (const Flip& f : flips) {
    // Without this, commands of the earlier rows would still be in the recording and the
    // comparison would fail.
    media.Clear();
    if (f.music) {
      channels.ApplyMusicSetting(f.value);
    } else {
      channels.ApplySoundSetting(f.value);
    }
    EXPECT_EQ(media.Commands(), f.expected)
        << (f.music ? "music " : "effects ") << (f.value == OnOff::On ? "on" : "off");
  }

  media.Clear();
  channels.Play(Alias::SetO);
  channels.Play(Alias::BGM);
  // StopMusic sends only a stop and leaves BGM open, so CloseAll still has to close it, after all
  // the effects.
  channels.StopMusic();
  channels.CloseAll();
  EXPECT_EQ(media.Commands(),
            Join({{"play SetO notify from 0", "play BGM notify from 0", "stop BGM"},
                  kCloseEffects,
                  {"close BGM"}}));
}

TEST(SoundChannels, AliasTableRoundTrips) {
  // Relies on the enumerators of Alias running from 0 to kAliasCount - 1 without gaps, since each
  // number is cast straight to an alias.
  for (int i = 0; i < kAliasCount; ++i) {
    const auto alias = static_cast<Alias>(i);
    EXPECT_EQ(AliasFromName(AliasName(alias)), alias);
    EXPECT_TRUE(AliasFile(alias).starts_with("snd/"));
  }
  EXPECT_FALSE(AliasFromName("seto"));  // the names are case-sensitive
  // This word stands for a file in the open commands and must not be taken for an alias.
  EXPECT_FALSE(AliasFromName("null"));
}

// Writes down each call in its own words, to check what reaches the device behind.
class CollectingDevice : public MediaDevice {
 public:
  void Open(MediaChannel c, std::string_view file) override {
    // The index is written instead of the alias name, which shows which channel number was used.
    // An empty file name leaves a trailing space, as in "open 0 ".
    got.push_back("open " + std::to_string(c.index) + " " + std::string(file));
  }
  void Play(MediaChannel c) override { got.push_back("play " + std::to_string(c.index)); }
  void Stop(MediaChannel c) override { got.push_back("stop " + std::to_string(c.index)); }
  void Close(MediaChannel c) override { got.push_back("close " + std::to_string(c.index)); }
  Commands got;
};

TEST(RecordingMediaDevice, StampsTheFrameAndPassesEveryCommandOn) {
  CollectingDevice inner;
  // The recorder gets a pointer to inner, which is declared first and so is destroyed last.
  RecordingMediaDevice media(&inner);
  SoundChannels channels(media);
  media.SetFrame(7);
  channels.Play(Alias::Ready);
  // A frame number holds until the next SetFrame, so the four commands after this one are all
  // stamped 8.
  media.SetFrame(8);
  channels.Play(Alias::Crs);
  channels.ApplyMusicSetting(OnOff::Off);
  channels.StopMusic();
  using Entry = RecordingMediaDevice::Entry;
  EXPECT_EQ(media.Entries(), (std::vector<Entry>{{7, "play Ready notify from 0"},
                                                 {8, "play Crs notify from 0"},
                                                 {8, "close BGM"},
                                                 {8, "open null alias BGM"},
                                                 {8, "stop BGM"}}));
  // Ready arrives as channel 4, Crs as 14 and BGM as 0. What the recording spells as null reaches
  // the inner device as an empty file name.
  EXPECT_EQ(inner.got, (Commands{"play 4", "play 14", "close 0", "open 0 ", "stop 0"}));
}

}  // namespace
}  // namespace marule
