// What the settings screen switches, and what the run remembers: nothing of it is saved,
// every start begins with music and effects on at "30 FPS".
#pragma once

#include <cstdint>

#include "sound/channels.h"

namespace marule {

// The music and the effects are OnOff (sound/channels.h), the drawing rate FrameRate.
// The values are the trace's (0 "60 FPS", 1 "30 FPS") and the settings screen's order.
enum class FrameRate : uint8_t { Fps60 = 0, Fps30 = 1 };

// A setting flips as 1 - value.
constexpr OnOff Flipped(OnOff v) {
  return v == OnOff::On ? OnOff::Off : OnOff::On;
}
constexpr FrameRate Flipped(FrameRate v) {
  return v == FrameRate::Fps60 ? FrameRate::Fps30 : FrameRate::Fps60;
}

struct GameSettings {
  FrameRate HalfFrameRate = FrameRate::Fps30;  // every start draws every second frame
  OnOff MusicSetting = OnOff::On;
  OnOff SoundSetting = OnOff::On;
  bool ExtraUnlocked = false;  // the hard level was beaten in this run (the trace: 1)
};

}  // namespace marule
