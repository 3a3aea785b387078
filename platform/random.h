// SPDX-License-Identifier: MIT
// The program's one random source: a 24-bit linear congruential state.
#pragma once

#include <cstdint>

namespace cascadium {

struct RandomSource {
  uint32_t state = 0x050000;
};

inline constexpr uint32_t kRandomMultiplier = 16598013u;
inline constexpr uint32_t kRandomIncrement = 12820163u;
inline constexpr uint32_t kRandomStateMask = 0xFFFFFFu;

// Bits 8 to 23 of the state become the XOR of the two high 16-bit words of the seed's double
// pattern; bits 0 to 7 stay.
void SeedRandom(RandomSource& random, double seed);
// Advances the state and returns it as a fraction of 2^24, which a single holds exactly.
inline float NextRandom(RandomSource& random) {
  random.state = (random.state * kRandomMultiplier + kRandomIncrement) & kRandomStateMask;
  return static_cast<float>(random.state) * (1.0f / 16777216.0f);
}

}  // namespace cascadium
