#include "match/random.h"

namespace marule {

void Rng::Seed(int32_t seed) {
  // Spread nearby seeds (consecutive rounds, adjacent milliseconds) across the state.
  uint64_t z = static_cast<uint64_t>(static_cast<uint32_t>(seed)) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  state_ = z ^ (z >> 31);
}

float Rng::Next() {
  // PCG-style LCG step with an output permutation: small, fast and well distributed.
  state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
  uint64_t x = state_;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  return static_cast<float>(x >> 40) * (1.0f / 16777216.0f);
}

}  // namespace marule
