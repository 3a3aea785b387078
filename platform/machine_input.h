// SPDX-License-Identifier: MIT
// What the machine itself asks of its host: the time of day its clock reads and the keys its
// keyboard has been given. The rest of the boundary (presenting frames, asking whether to go on)
// belongs to the frame loop, in shell/host.h.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace cascadium {

inline constexpr uint32_t kHundredthsPerDay = 24u * 60u * 60u * 100u;

class MachineInput {
 public:
  virtual ~MachineInput() = default;
  // Local time of day in whole hundredths of a second, 0 to 8639999.
  virtual uint32_t ReadTimeOfDay() = 0;
  // Moves the keys typed since the last call into the type-ahead queue, which drops what it
  // has no room for; never waits.
  virtual void CollectKeys(KeyQueue& queue) = 0;
};

}  // namespace cascadium
