// A scripted machine for replayable runs: a clock that advances by a fixed time per frame and
// keys that are typed just before the frame they are listed for polls.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

#include "platform/host.h"

namespace cascadium {

struct ScriptedKey {
  int64_t frame = 0;
  KeyText key;
};

// Virtual time from start-up to a frame, cut to whole hundredths, as whole days and the
// hundredths past the last of them. A frame count below 2^63 times a frame time of up to a day
// is up to 2^63 days, more than any 64-bit count of hundredths holds, but never more days than
// frames.
struct VirtualElapsed {
  uint64_t days = 0;
  uint32_t hundredths = 0;  // below kHundredthsPerDay

  bool operator==(const VirtualElapsed&) const = default;
};
// The time to `frame` (nothing for frames before the first) at frameTimeNanos, at most a day.
VirtualElapsed ElapsedHundredths(int64_t frame, uint64_t frameTimeNanos);
// later - earlier in hundredths, modulo 2^64.
uint64_t HundredthsBetween(const VirtualElapsed& later, const VirtualElapsed& earlier);

class VirtualHost : public HostServices {
 public:
  // frameTime is in nanoseconds; the clock reads start + frame * frameTime, cut to hundredths.
  VirtualHost(uint32_t startHundredths, uint64_t frameTimeNanos, std::vector<ScriptedKey> keys);

  // The frame about to run (0 during start-up).
  void BeginFrame(int64_t frame) { frame_ = frame; }

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;

 private:
  uint32_t start_;
  uint64_t frameTimeNanos_;
  std::vector<ScriptedKey> keys_;  // in the order they are typed
  std::size_t nextKey_ = 0;
  int64_t frame_ = 0;
};

}  // namespace cascadium
