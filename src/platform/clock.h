// The real clocks: a wrapping millisecond clock on the steady clock, and the time of day.
#pragma once

#include <chrono>
#include <cstdint>

namespace marule {

inline uint32_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The steady-clock moment at which SteadyMs() reaches deadlineMs (modulo 2^32, taken
// as at most 2^31 ms ahead), so a sleep can end on it exactly.
inline std::chrono::steady_clock::time_point SteadyDeadline(uint32_t deadlineMs) {
  using namespace std::chrono;
  const auto nowMs = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
  const int32_t ahead = static_cast<int32_t>(deadlineMs - static_cast<uint32_t>(nowMs.count()));
  return steady_clock::time_point(nowMs + milliseconds(ahead));
}

// Milliseconds since local midnight.
uint32_t TimeOfDayMsNow();

}  // namespace marule
