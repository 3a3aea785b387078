// SPDX-License-Identifier: MIT
// The particles of the cascade: their records, seeding, motion and respawn at the spout.
#pragma once

#include <array>

#include "editions/edition_profile.h"
#include "platform/random.h"

namespace cascadium {

struct Particle {
  float x = 0;
  float y = 0;
  float dx = 0;
  float dy = 0;
};

// Records 1 to capacity; record i is records[i - 1].
struct ParticleSet {
  std::array<Particle, kMaxParticleCapacity> records{};
  int capacity = 0;
};

inline Particle& ParticleAt(ParticleSet& set, int index) { return set.records[index - 1]; }

// Fills every record: the first population over the field, the second at the spout.
void SeedParticles(ParticleSet& particles, RandomSource& random, const EditionProfile& profile);
// Moves a particle one frame and respawns it when it has left the field.
void AdvanceParticle(Particle& particle, RandomSource& random, const EditionProfile& profile);
// Puts a particle back at the spout with a new velocity.
void RespawnParticle(Particle& particle, RandomSource& random, const EditionProfile& profile);

}  // namespace cascadium
