// Placeholder until the sound layer lands: the channels as command strings.
#pragma once

#include <cstdint>

#include "match/sound_sink.h"
#include "platform/platform.h"

namespace marule {

class SoundChannels : public SoundSink {
 public:
  explicit SoundChannels(MediaDevice& media) : media_(media) {}
  void ApplyMusicSetting(uint8_t) {}
  void ApplySoundSetting(uint8_t) {}
  void Play(Alias) override {}
  void StopMusic() {}
  void CloseAll() {}

 private:
  [[maybe_unused]] MediaDevice& media_;
};

}  // namespace marule
