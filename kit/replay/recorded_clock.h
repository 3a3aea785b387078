// SPDX-License-Identifier: MIT
// A recording's clock by frame, for a host that shows a replay at the pace it was recorded
// (a GIF's frame times, a page's playback). Start-up reads the clock twice and every frame once
// (shell/host.h), so frame f's reading, the one its meter took, is the (f + 2)nd, and frame
// 0's is start-up's second.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/replay/replay.h"

namespace cascadium {

// The longest a recorded frame is taken to have lasted, in hundredths: the window's slowest
// pace (--fps 1) is a second a frame.
inline constexpr uint32_t kLongestRecordedFrame = 1000;  // 10 s

// How long a frame took by its recording, from the reading before it to its own: the step
// forward, across midnight if need be. A step back, or forward by more than
// kLongestRecordedFrame, is the clock being set (summer time ending or starting, a correction),
// which the recording holds as it happened and a replay plays at once, not waiting for it.
uint32_t RecordedFrameTime(uint32_t before, uint32_t now);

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
