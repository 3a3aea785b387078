// A recording's clock by frame, for a host that shows a replay at the pace it was recorded
// (a GIF's frame times, a page's playback). Start-up reads the clock twice and every frame once
// (shell/host.h), so frame f's reading, the one its meter took, is the (f + 2)nd, and frame
// 0's is start-up's second.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/replay/replay.h"

namespace cascadium {

class RecordedClock {
 public:
  explicit RecordedClock(const std::vector<ClockRun>& runs);

  // Hundredths since midnight that frame `frame` read: the last reading for frames beyond the
  // recording, 0 for a recording without any.
  uint32_t AtFrame(int64_t frame) const;
  // Hundredths from frame `from`'s reading to frame `to`'s, across midnight if need be.
  uint32_t Between(int64_t from, int64_t to) const;

 private:
  std::vector<ClockRun> runs_;
  std::vector<uint64_t> ends_;  // readings up to the end of each run
};

}  // namespace cascadium
