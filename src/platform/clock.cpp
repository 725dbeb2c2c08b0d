#include "platform/clock.h"

#include <ctime>

namespace marule {

uint32_t TimeOfDayMsNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                               ts.tv_nsec / 1000000);
}

}  // namespace marule
