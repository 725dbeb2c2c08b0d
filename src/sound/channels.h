// The sixteen sound channels: their aliases, their files, and what the game asks of the
// media device: open each alias on its file or on nothing, play, stop, close.
//
// The music and the effects settings are OnOff, declared here because it is the channels
// they switch.
//
// src/sound/ includes the platform's media interface and the engine's sound sink only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "match/sound_sink.h"

namespace marule {

class MediaDevice;
struct MediaChannel;

// The alias as the commands spell it ("SetO") and its file, relative to the data folder
// ("snd/seto.wav").
std::string_view AliasName(Alias alias);
std::string_view AliasFile(Alias alias);
// The alias called `name`, exactly as spelt; none for any other word.
std::optional<Alias> AliasFromName(std::string_view name);
// True for the one music channel (`BGM`), false for the fifteen effects.
constexpr bool IsMusic(Alias alias) {
  return alias == Alias::BGM;
}

// The music and the effects settings: a channel that is off is opened on nothing, so
// every play on it is silent. A setting is a state, never a number to count with: its
// values are fixed only because the trace writes them (0 on, 1 off), in the order the
// settings screen names them ("ON", "OFF").
enum class OnOff : uint8_t { On = 0, Off = 1 };

class SoundChannels : public SoundSink {
 public:
  explicit SoundChannels(MediaDevice& media) : media_(media) {}

  // Reopens `BGM` on its tune, or on nothing when the music is off.
  void ApplyMusicSetting(OnOff musicSetting);
  // Reopens the fifteen effect channels on their files, or on nothing when they are off.
  void ApplySoundSetting(OnOff soundSetting);
  void Play(Alias alias) override;
  void StopMusic();
  // Closes every channel, the music last.
  void CloseAll();

 private:
  void Close(Alias alias);
  void Open(Alias alias, bool on);
  static MediaChannel Channel(Alias alias);

  MediaDevice& media_;
};

}  // namespace marule
