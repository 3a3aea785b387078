/*
 * Replays a recording through two cursors: one over the clock's runs of equal readings, one over
 * the keys in recorded order. BeginFrame has to come before a frame's calls, since it decides
 * which keys are due and which frame a divergence is put down to. Unused compares the same cursors
 * with the recording once the run is over.
 */
#include "hosts/replay/replaying_host.h"

#include <string_view>

namespace cascadium {

uint32_t ReplayingHost::ReadTimeOfDay() {
  const std::vector<ClockRun>& clock = replay_.clock;
  // A loop, so runs with a count of 0 are passed over too.
  while (run_ < clock.size() && readInRun_ == clock[run_].count) {
    ++run_;
    readInRun_ = 0;
  }
  if (run_ == clock.size()) {
    Diverge("the clock is read more often than the " + std::to_string(readings_) +
            " times recorded");
    return clock.empty() ? 0 : clock.back().hundredths;
  }
  ++readInRun_;
  ++readings_;
  return clock[run_].hundredths;
}

void ReplayingHost::CollectKeys(KeyQueue& queue) {
  const std::vector<RecordedKey>& keys = replay_.keys;
  // A key the queue refuses is still passed over, not tried again next frame.
  for (; nextKey_ < keys.size() && keys[nextKey_].frame <= frame_; ++nextKey_) {
    if (!TypeKey(queue, keys[nextKey_].key)) {
      char name[kMaxKeyNameLength];
      Diverge("the type-ahead queue is full, where key " +
              std::string(name, WriteKeyName(keys[nextKey_].key, name)) +
              " entered it in the recording");
    }
  }
}

std::string ReplayingHost::Unused() const {
  uint64_t recorded = 0;
  for (const ClockRun& run : replay_.clock) recorded += run.count;
  if (recorded > readings_) {
    return std::to_string(recorded - readings_) + " clock readings recorded after the run's last";
  }
  if (nextKey_ < replay_.keys.size()) {
    return "keys recorded for frame " + std::to_string(replay_.keys[nextKey_].frame) +
           " and later never entered the queue";
  }
  return {};
}

void ReplayingHost::Diverge(std::string what) {
  if (!divergence_.empty()) return;
  divergence_ = std::move(what);
  divergenceFrame_ = frame_;
}

}  // namespace cascadium
