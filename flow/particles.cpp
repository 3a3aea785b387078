// SPDX-License-Identifier: MIT
#include "flow/particles.h"

#include "flow/spout.h"
#include "platform/extended_math.h"

namespace cascadium {

// Fills, moves and restarts particles from one shared random source, so the order of draws decides
// the result. Each seeding pass makes eight, four for record i and four for record i + half, hence
// 2 * half must fit in the records. A respawn goes through the same PlaceAtSpout as seeding.
void SeedParticles(ParticleSet& particles, RandomSource& random, const EditionProfile& profile) {
  particles.capacity = profile.particleCapacity;
  const int half = profile.initialActive;
  for (int i = 1; i <= half; ++i) {
    Particle& scattered = ParticleAt(particles, i);
    scattered.x = ScaledDraw(NextRandom(random), 70.0f);
    scattered.y = ScaledDraw(NextRandom(random), profile.bottomLimit);
    scattered.dx = StartDx(NextRandom(random), profile);
    scattered.dy = DrawOver(NextRandom(random), profile.startDyDivisor);
    PlaceAtSpout(ParticleAt(particles, i + half), random, profile);
  }
}

void RespawnParticle(Particle& particle, RandomSource& random, const EditionProfile& profile) {
  PlaceAtSpout(particle, random, profile);
}

void AdvanceParticle(Particle& particle, RandomSource& random, const EditionProfile& profile) {
  // The position moves by the old velocity before dy changes. A step costs one draw, and a respawn
  // four more.
  particle.x = Sum(particle.x, particle.dx);
  particle.y = Sum(particle.y, particle.dy);
  particle.dy = Fall(NextRandom(random), profile.gravityDivisor, particle.dy);
  bool escaped = profile.escapeTest == Escape::kLeftOfTwo ? particle.x < 2.0f : particle.x > 69.0f;
  if (particle.y > profile.bottomLimit || escaped) RespawnParticle(particle, random, profile);
}

}  // namespace cascadium
