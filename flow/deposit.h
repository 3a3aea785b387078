// SPDX-License-Identifier: MIT
// The particle pass: each active particle leaves its mark in the flow buffer, then moves.
#pragma once

#include <cstdint>

#include "editions/edition_profile.h"
#include "flow/flow_buffer.h"
#include "flow/particles.h"
#include "platform/memory.h"
#include "platform/random.h"

namespace cascadium {

// The shimmer index of a frame: 0 to 1000 for every frame count.
inline int ShimmerIndex(int64_t frameCount) {
  int64_t index = frameCount % 1001;
  return static_cast<int>(index < 0 ? index + 1001 : index);
}

// Writes one particle's mark into the selected flow buffer: one byte in plain mode, a blend into
// a 2 x 2 square in smooth mode.
void DepositParticle(const Particle& particle, int shimmer, bool smooth,
                     const LookupTables& tables, ByteAccess& bytes);

// What the pass takes from the run state as it begins: its bound, the frame's count for the
// shimmer, and the deposit mode.
struct ParticlePassSettings {
  int activeCount;
  int64_t frameCount;
  bool smooth;
};

// Deposits and then moves particles 1 to activeCount, each finished before the next begins.
void RunParticlePass(ParticleSet& particles, const ParticlePassSettings& pass,
                     const LookupTables& tables, ByteAccess& bytes, RandomSource& random,
                     const EditionProfile& profile);

}  // namespace cascadium
