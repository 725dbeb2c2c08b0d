// A media device that ignores every call: the game without sound.
#pragma once

#include "platform/platform.h"

namespace marule {

class NullMediaDevice final : public MediaDevice {
 public:
  void Open(MediaChannel, std::string_view) override {}
  void Play(MediaChannel) override {}
  void Stop(MediaChannel) override {}
  void Close(MediaChannel) override {}
};

}  // namespace marule
