// SPDX-License-Identifier: MIT
#include "kit/replay/recorded_clock.h"

#include <algorithm>

#include "shell/host.h"

namespace cascadium {

// Turns the recording's runs of equal readings into a reading for a given frame: the constructor
// sums the counts, and AtFrame searches those sums for the run that holds the frame's reading.
RecordedClock::RecordedClock(const std::vector<ClockRun>& runs) : runs_(runs) {
  uint64_t total = 0;
  for (const ClockRun& run : runs_) ends_.push_back(total += run.count);
}

uint32_t RecordedClock::AtFrame(int64_t frame) const {
  if (runs_.empty()) return 0;
  const uint64_t reading = static_cast<uint64_t>(std::max<int64_t>(frame, 0)) + 1;  // from 0
  // Runs of 2 and 3 readings end at 2 and 5: frame 0 looks up 1 and gets run 0, frame 1 looks up 2
  // and gets run 1.
  const size_t run =
      static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), reading) - ends_.begin());
  return runs_[std::min(run, runs_.size() - 1)].hundredths;
}

uint32_t RecordedFrameTime(uint32_t before, uint32_t now) {
  // The day is added before subtracting so that the unsigned difference cannot wrap when midnight
  // lies between.
  const uint32_t forward = (now + kHundredthsPerDay - before) % kHundredthsPerDay;
  return forward <= kLongestRecordedFrame ? forward : 0;
}

uint32_t RecordedClock::Between(int64_t from, int64_t to) const {
  return (AtFrame(to) + kHundredthsPerDay - AtFrame(from)) % kHundredthsPerDay;
}

}  // namespace cascadium
