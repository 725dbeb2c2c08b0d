// The time of day read once a minute (platform/clock.h): the same as reading the time zone
// every time, across midnight and both changes of daylight saving time, in zones whose
// offsets are whole hours, half hours and quarter hours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace marule {
namespace {

// The process's time zone set to `zone` for the scope, and back after it.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (before_)
      setenv("TZ", before_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> before_;
};

// The time zone read at every call: what the clock must agree with.
uint32_t ReadEveryTime(int64_t wallMs) {
  const int64_t ms = ((wallMs % 1000) + 1000) % 1000;
  const time_t seconds = static_cast<time_t>((wallMs - ms) / 1000);
  tm local{};
  localtime_r(&seconds, &local);
  return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                               ms);
}

TEST(TimeOfDayClock, AgreesWithTheZoneReadEveryTimeAndReadsItOnceAMinute) {
  struct Case {
    const char* zone;
    const char* what;
    int64_t wallS;  // seconds since the epoch, UTC
  };
  const Case cases[] = {
      {"Europe/Berlin", "daylight saving time begins: 02:00 is 03:00", 1711846800},
      {"Europe/Berlin", "daylight saving time ends: 03:00 is 02:00 again", 1729990800},
      {"Europe/Berlin", "midnight", 1719784800},
      {"Asia/Kolkata", "midnight, half an hour off the hour", 1719772200},
      {"Asia/Kathmandu", "midnight, a quarter of an hour off", 1719771300},
      {"UTC", "the second before the epoch", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + ", " + c.what);
    TimeZone zone(c.zone);
    TimeOfDayClock clock;
    // Two minutes either side, a frame apart (16 ms), as the game asks.
    const int64_t from = c.wallS * 1000 - 120000, to = c.wallS * 1000 + 120000;
    int differ = 0;
    for (int64_t wall = from; wall < to; wall += 16) {
      if (clock.At(wall) != ReadEveryTime(wall) && ++differ <= 3)
        ADD_FAILURE() << "at " << wall << " ms: " << clock.At(wall) << ", read "
                      << ReadEveryTime(wall);
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(clock.zoneReads(), 4u) << "once for each of the four minutes";
  }
}

TEST(TimeOfDayClock, NowIsTheTimeOfDayNow) {
  TimeOfDayClock clock;
  // Both read the same real clock a moment apart: equal to the millisecond but for the
  // moment between them, or across midnight.
  const uint32_t before = TimeOfDayMsNow();
  const uint32_t now = clock.Now();
  const uint32_t after = TimeOfDayMsNow();
  if (after >= before) {
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
  }
}

}  // namespace
}  // namespace marule
