// SPDX-License-Identifier: MIT
#include "platform/platform.h"

#include "platform/extended_math.h"

namespace cascadium {

KeyText PollKey(Platform& platform) {
  // Collecting first lets a key typed since the last poll be returned by this one, after older
  // keys.
  platform.input->CollectKeys(platform.keys);
  return TakeKey(platform.keys);
}

float ReadClock(Platform& platform) {
  return ClockSeconds(platform.input->ReadTimeOfDay() % kHundredthsPerDay);
}

void CallMachineCode(Platform& platform, uint16_t offset) {
  // The selected block carries no selector, so it is found by data pointer; the last match wins,
  // and 0 means none.
  uint16_t codeSegment = 0;
  for (int i = 0; i < platform.segments.count; ++i) {
    if (platform.segments.segments[i].block.data == platform.bytes.selected.data) {
      codeSegment = platform.segments.segments[i].selector;
    }
  }
  platform.machineCode->FarCall(platform.bytes.selected, codeSegment, offset, platform.segments);
}

}  // namespace cascadium
