// A media device that ignores every command: the game without sound.
#pragma once

#include "platform/platform.h"

namespace marule {

class NullMediaDevice final : public MediaDevice {
 public:
  void Send(std::string_view) override {}
};

}  // namespace marule
