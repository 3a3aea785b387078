// SPDX-License-Identifier: MIT
// The demo's one palette of cold blues, written through the DAC ports at start-up.
#pragma once

#include "platform/display.h"

namespace cascadium {

// Writes one entry: its index to 0x3C8, then red, green and blue to 0x3C9.
void SetPaletteEntry(Display& display, int index, int red, int green, int blue);
// All 256 entries, in the order 0, 128, 1, 129, ..., 127, 255.
void WritePalette(Display& display);

}  // namespace cascadium
