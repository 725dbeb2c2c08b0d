// The clocks: a wrapping millisecond clock on the steady clock, the deadline rule every
// backend's frame wait keeps, and the time of day (read now, or once a minute).
#pragma once

#include <chrono>
#include <cstdint>

namespace marule {

inline uint32_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// How far a deadline on the wrapping millisecond clock lies ahead of `nowMs`, in ms; zero
// or less when it has passed. Deadlines are taken as at most 2^31 - 1 ms ahead, so that
// one a little behind reads as passed rather than as 49 days away. Every backend's frame
// wait measures its sleep with this.
constexpr int32_t MsAhead(uint32_t deadlineMs, uint32_t nowMs) {
  return static_cast<int32_t>(deadlineMs - nowMs);
}

// The steady-clock moment at which SteadyMs() reaches deadlineMs, so a sleep can end on
// it exactly.
inline std::chrono::steady_clock::time_point SteadyDeadline(uint32_t deadlineMs) {
  using namespace std::chrono;
  const auto nowMs = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
  const int32_t ahead = MsAhead(deadlineMs, static_cast<uint32_t>(nowMs.count()));
  return steady_clock::time_point(nowMs + milliseconds(ahead));
}

// Milliseconds since local midnight.
uint32_t TimeOfDayMsNow();

// The time of day for one who asks every frame: reading the local time zone (localtime_r,
// daylight saving time included) is costly, in a browser most of all, so it is read once a
// minute. Every time zone's offset is a whole number of minutes, and changes only on a
// minute's start, so within one minute of the wall clock the time of day goes up with it:
// the answer is exactly TimeOfDayMsNow()'s.
class TimeOfDayClock {
 public:
  // Milliseconds since local midnight at `wallMs`, ms since the epoch.
  uint32_t At(int64_t wallMs);
  // The same at the wall clock's time now.
  uint32_t Now();
  // How often the time zone was read, for the tests.
  uint32_t zoneReads() const { return zoneReads_; }

 private:
  int64_t minute_ = 0;  // the wall clock's minute read last, in minutes since the epoch
  bool read_ = false;
  uint32_t minuteStartMs_ = 0;  // the time of day at that minute's start
  uint32_t zoneReads_ = 0;
};

}  // namespace marule
