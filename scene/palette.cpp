// SPDX-License-Identifier: MIT
#include "scene/palette.h"

namespace cascadium {

// Fills the 256-colour palette through the DAC ports, index first, then red, green and blue, which
// the data port tells apart only by their order.
void SetPaletteEntry(Display& display, int index, int red, int green, int blue) {
  WritePortByte(display, kDacIndexPort, static_cast<uint16_t>(index));
  WritePortByte(display, kDacDataPort, static_cast<uint16_t>(red));
  WritePortByte(display, kDacDataPort, static_cast<uint16_t>(green));
  WritePortByte(display, kDacDataPort, static_cast<uint16_t>(blue));
}

void WritePalette(Display& display) {
  for (int i = 0; i < 128; ++i) {
    SetPaletteEntry(display, i, i / 4, i / 3, i / 2);
    // Carries on from the lower ramp's end, (31, 42, 63) at 127: entry 128 is (31, 41, 63) and 255
    // is (52, 62, 63), within the DAC's 0 to 63.
    SetPaletteEntry(display, i + 128, i / 6 + 31, i / 6 + 41, 63);
  }
}

}  // namespace cascadium
