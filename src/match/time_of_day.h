// The time of day as the engine asks for it: the reseeds of the random generator "from
// the time of day" read it here. The platform answers from its clock; the headless
// runner's is virtual, so its runs repeat.
#pragma once

#include <cstdint>

namespace marule {

class TimeOfDaySource {
 public:
  virtual ~TimeOfDaySource() = default;
  // The time of day, in ms.
  virtual uint32_t TimeOfDayMs() = 0;
};

}  // namespace marule
