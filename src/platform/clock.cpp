#include "platform/clock.h"

#include <ctime>

namespace marule {

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;

// The local time of day at `seconds` since the epoch, in ms.
uint32_t LocalMs(time_t seconds) {
  tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);  // Windows' localtime_r, its arguments the other way round
#else
  localtime_r(&seconds, &local);
#endif
  return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000);
}

}  // namespace

uint32_t TimeOfDayMsNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return LocalMs(ts.tv_sec) + static_cast<uint32_t>(ts.tv_nsec / 1000000);
}

uint32_t TimeOfDayClock::At(int64_t wallMs) {
  // Rounded down, also before the epoch.
  const int64_t minute = wallMs / kMinuteMs - (wallMs % kMinuteMs < 0 ? 1 : 0);
  if (!read_ || minute != minute_) {
    minute_ = minute;
    read_ = true;
    minuteStartMs_ = LocalMs(static_cast<time_t>(minute * 60));
    ++zoneReads_;
  }
  return minuteStartMs_ + static_cast<uint32_t>(wallMs - minute * kMinuteMs);
}

uint32_t TimeOfDayClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return At(static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

}  // namespace marule
