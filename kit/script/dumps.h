// SPDX-License-Identifier: MIT
// The bytes of the capture tool's dumps that are not a plain copy of the demo's memory (the
// flow buffer and the screen are), for every program that hands out the same dumps.
#pragma once

#include <cstdint>
#include <vector>

#include "flow/particles.h"
#include "platform/display.h"

namespace cascadium {

// 768 bytes: red, green and blue of each palette entry, 6 bits each.
std::vector<uint8_t> PaletteBytes(const Display& display);
// 16 bytes a record, 1 to the edition's capacity: x, y, dx and dy as little-endian binary32.
std::vector<uint8_t> ParticleBytes(ParticleSet& particles);
// 4000 bytes: the 80 x 25 text screen, character then attribute, row by row.
std::vector<uint8_t> TextBytes(const Display& display);

}  // namespace cascadium
