// Long seeded runs of the engine: match after match in every mode and level, random keys
// for player 0, the state's invariants checked after every frame. The tests run it short,
// the soak benchmark long.
#pragma once

#include <cstdint>
#include <string>

namespace marule {

struct SoakReport {
  uint64_t frames = 0;
  uint64_t matches = 0;
  uint64_t results[4] = {};  // matches ended by each MatchResult (0: demonstration clock)
  uint64_t escapes = 0;      // matches left by Esc
  bool invariantsHeld = true;
  std::string failure;  // the first broken invariant, with the match it happened in
};

// Runs at least `frames` frames (finishing the match under way), reproducibly from `seed`.
SoakReport RunSoak(uint64_t frames, uint32_t seed);

}  // namespace marule
