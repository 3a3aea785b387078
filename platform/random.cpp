// SPDX-License-Identifier: MIT
#include "platform/random.h"

#include "platform/bit_cast.h"

namespace cascadium {

// Reseeds the generator, whose kept low byte lets equal seeds start different sequences.
void SeedRandom(RandomSource& random, double seed) {
  auto bits = bit_cast<uint64_t>(seed);
  auto w2 = static_cast<uint32_t>((bits >> 32) & 0xFFFF);
  auto w3 = static_cast<uint32_t>((bits >> 48) & 0xFFFF);
  // Seed 1.0 gives 0 ^ 0x3FF0, so state 0x050000 becomes 0x3FF000.
  random.state = (random.state & 0xFFu) | ((w2 ^ w3) << 8);
}

}  // namespace cascadium
