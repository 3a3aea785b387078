// SPDX-License-Identifier: MIT
// The spout recipe, the particle's respawn: inline, so the particle pass places a particle
// without a call and keeps the random state in a register.
#pragma once

#include "editions/edition_profile.h"
#include "flow/particle_arithmetic.h"
#include "flow/particles.h"
#include "platform/extended_math.h"
#include "platform/random.h"

namespace cascadium {

inline float StartDx(float u, const EditionProfile& profile) {
  switch (profile.startDx) {
    case Drift::kLeftThirdLess019:
      return DriftLeftThird(u);
    case Drift::kLeftLessHalf:
      return DriftLeftHalf(u);
    case Drift::kRightPlusHalf:
      return DriftRightHalf(u);
  }
  return 0;
}

// Four draws in the order x, y, dx, dy.
inline void PlaceAtSpout(Particle& particle, RandomSource& random, const EditionProfile& profile) {
  particle.x = ScaledDrawPlus(NextRandom(random), 5.0f, profile.spoutX);
  particle.y = ScaledDrawPlus(NextRandom(random), 5.0f, 5.0f);
  particle.dx = StartDx(NextRandom(random), profile);
  particle.dy = DrawOver(NextRandom(random), profile.startDyDivisor);
}

// The same four draws through the fast forms of flow/particle_arithmetic.h, for the particle
// pass: the same particle. Forced inline, so the pass's loop makes no call in a respawn and
// holds nothing in memory across one.
[[gnu::always_inline]] inline void PlaceAtSpoutFast(Particle& particle, RandomSource& random,
                                                    const EditionProfile& profile) {
  particle.x = ScaledDrawPlusFast(NextRandom(random), 5.0f, profile.spoutX);
  particle.y = ScaledDrawPlusFast(NextRandom(random), 5.0f, 5.0f);
  particle.dx = StartDxFast(NextRandom(random), profile.startDx);
  particle.dy = DrawOverFast(NextRandom(random), profile.startDyDivisor);
}

}  // namespace cascadium
