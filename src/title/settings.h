// What the settings screen switches, and what the run remembers: nothing of it is saved,
// every start begins with music and effects on at "30 FPS".
#pragma once

#include <cstdint>

#include "sound/channels.h"

namespace marule {

// The music and the effects are OnOff (sound/channels.h), the drawing rate FrameRate.
enum class FrameRate : uint8_t { Fps60 = 0, Fps30 = 1 };  // 1: every second frame is drawn

// A setting flips as 1 - value.
constexpr OnOff Flipped(OnOff v) {
  return v == OnOff::On ? OnOff::Off : OnOff::On;
}
constexpr FrameRate Flipped(FrameRate v) {
  return v == FrameRate::Fps60 ? FrameRate::Fps30 : FrameRate::Fps60;
}

struct GameSettings {
  FrameRate HalfFrameRate = FrameRate::Fps60;  // start-up sets "30 FPS"
  OnOff MusicSetting = OnOff::On;
  OnOff SoundSetting = OnOff::On;
  uint8_t ExtraUnlocked = 0;  // 1 once the hard level was beaten in this run
};

}  // namespace marule
