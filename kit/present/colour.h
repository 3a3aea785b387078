// SPDX-License-Identifier: MIT
// How the 6-bit palette components are shown on 8-bit displays and in picture files.
#pragma once

#include <array>
#include <cstdint>

#include "platform/display.h"

namespace cascadium {

// 0 stays 0 and 63 becomes 255, every step in between as evenly as 8 bits allow.
inline constexpr uint8_t Expand6To8(uint8_t v) { return static_cast<uint8_t>(v * 255 / 63); }

// The palette as 0xFFRRGGBB words.
inline std::array<uint32_t, 256> PaletteArgb(const std::array<Rgb, 256>& palette) {
  std::array<uint32_t, 256> argb{};
  for (int i = 0; i < 256; ++i) {
    const Rgb& c = palette[i];
    argb[i] = 0xFF000000u | uint32_t{Expand6To8(c[0])} << 16 | uint32_t{Expand6To8(c[1])} << 8 |
              Expand6To8(c[2]);
  }
  return argb;
}

}  // namespace cascadium
