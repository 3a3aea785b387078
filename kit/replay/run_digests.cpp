// SPDX-License-Identifier: MIT
#include "kit/replay/run_digests.h"

#include <cstring>

#include "kit/digest/crc32.h"

namespace cascadium {

// Reduces the demo's state to the digests a recording carries. Each particle first becomes a fixed
// 16-byte little-endian record, so that neither struct layout nor the machine's byte order reaches
// a digest. The checks run those records through a CRC-32 and the end line through a SHA-256, one
// particle at a time without gathering them in a buffer.
std::array<uint8_t, kParticleRecordBytes> ParticleRecordBytes(const Particle& particle) {
  std::array<uint8_t, kParticleRecordBytes> bytes{};
  size_t at = 0;
  for (float field : {particle.x, particle.y, particle.dx, particle.dy}) {
    uint32_t bits = 0;
    std::memcpy(&bits, &field, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8) bytes[at++] = static_cast<uint8_t>(bits >> shift);
  }
  return bytes;
}

ReplayCheck CheckOf(int64_t frame, std::span<const uint8_t> flowBuffer,
                    std::span<const Particle> particles) {
  uint32_t particlesCrc = 0;
  for (const Particle& particle : particles) {
    // The running value goes back in for each particle, so their order counts; an empty span
    // leaves 0.
    particlesCrc = UpdateCrc32(particlesCrc, ParticleRecordBytes(particle));
  }
  return {frame, UpdateCrc32(0, flowBuffer), particlesCrc};
}

ReplayEnd EndOf(int64_t frames, bool endedByEsc, std::span<const uint8_t> flowBuffer,
                std::span<const Particle> particles, std::span<const uint8_t> screen) {
  Sha256State particlesSha;
  for (const Particle& particle : particles) {
    UpdateSha256(particlesSha, ParticleRecordBytes(particle));
  }
  return {frames, endedByEsc, Sha256Of(flowBuffer), FinishSha256(particlesSha), Sha256Of(screen)};
}

ReplayEnd EndOfDemo(const Demo& demo, bool endedByEsc) {
  // The span covers the edition's whole capacity, idle particles included, not just the active
  // ones.
  return EndOf(demo.run.frameCount, endedByEsc, demo.flow.bytes,
               {demo.particles.records.data(), static_cast<size_t>(demo.particles.capacity)},
               demo.platform.display.pixels);
}

}  // namespace cascadium
