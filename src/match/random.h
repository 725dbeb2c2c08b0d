// The program's random generator: uniform single-precision values in [0, 1).
// Seeding with a value always gives the same sequence; "from the time of day" is a
// seed the caller reads from its clock, so a virtual clock gives repeatable runs.
#pragma once

#include <cstdint>

namespace marule {

class Rng {
 public:
  Rng() { Seed(0); }

  void Seed(int32_t seed);
  void SeedFromTimeOfDay(uint32_t timeOfDayMs) { Seed(static_cast<int32_t>(timeOfDayMs)); }

  // The next value, uniform in [0, 1), with 24 random bits.
  float Next();

 private:
  uint64_t state_ = 0;
};

}  // namespace marule
