// SPDX-License-Identifier: MIT
// What a replay file holds of the simulation's state: a CRC-32 of the flow buffer and of the
// particle records every thousand frames, and the sha256 of those and of the screen at the end.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "flow/particles.h"
#include "kit/replay/replay.h"
#include "shell/demo.h"

namespace cascadium {

inline constexpr size_t kParticleRecordBytes = 16;

// A particle record as the dumps and the checks hold it: x, y, dx and dy, each a little-endian
// binary32, whatever the byte order of the machine.
std::array<uint8_t, kParticleRecordBytes> ParticleRecordBytes(const Particle& particle);

ReplayCheck CheckOf(int64_t frame, std::span<const uint8_t> flowBuffer,
                    std::span<const Particle> particles);
ReplayEnd EndOf(int64_t frames, bool endedByEsc, std::span<const uint8_t> flowBuffer,
                std::span<const Particle> particles, std::span<const uint8_t> screen);
// The end line of a run that ends now, with the demo as its last frame left it (the exit
// screen changes nothing the line holds).
ReplayEnd EndOfDemo(const Demo& demo, bool endedByEsc);

}  // namespace cascadium
