// SPDX-License-Identifier: MIT
// The services the demo needs of its machine, gathered in one value per running instance.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/machine_input.h"
#include "platform/memory.h"
#include "platform/random.h"

namespace cascadium {

struct Platform {
  Display display;
  KeyQueue keys;
  RandomSource random;
  ByteAccess bytes;
  SegmentMap segments;
  MachineInput* input = nullptr;
  MachineCodeRunner* machineCode = nullptr;
};

// Returns at once: empty text, one character, or two for an extended key.
KeyText PollKey(Platform& platform);
// Seconds since local midnight, in hundredths, as a single.
float ReadClock(Platform& platform);
// Far-calls the code at `offset` of the selected block.
void CallMachineCode(Platform& platform, uint16_t offset);

}  // namespace cascadium
