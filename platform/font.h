// SPDX-License-Identifier: MIT
// The 8 x 8 character font used on the graphics screen.
#pragma once

#include <array>
#include <cstdint>

namespace cascadium {

using GlyphRows = std::array<uint8_t, 8>;  // top row first, bit 7 the leftmost pixel

// The glyph of a character code; codes without a picture show as blank.
const GlyphRows& Glyph(uint8_t code);

}  // namespace cascadium
