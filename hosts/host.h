// What the core asks of the machine it runs on: the time of day and the keys typed. The core
// never reads a real clock or keyboard itself; a host (a window, or a scripted run) answers.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace cascadium {

inline constexpr uint32_t kHundredthsPerDay = 24u * 60u * 60u * 100u;

class HostServices {
 public:
  virtual ~HostServices() = default;
  // Local time of day in whole hundredths of a second, 0 to 8639999.
  virtual uint32_t ReadTimeOfDay() = 0;
  // Moves the keys typed since the last call into the type-ahead queue; never waits.
  virtual void CollectKeys(KeyQueue& queue) = 0;
};

}  // namespace cascadium
