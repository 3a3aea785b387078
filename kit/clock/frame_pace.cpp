// SPDX-License-Identifier: MIT
#include "kit/clock/frame_pace.h"

#include <time.h>

#include <algorithm>

namespace cascadium {

int64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * kNanosPerSecond + now.tv_nsec;
}

int64_t PaceFrame(FramePace& pace, int64_t frame, int64_t now) {
  if (frame == 0) {
    pace.start = now;
    pace.paced = 0;
  } else {
    ++pace.paced;
  }
  // Whole seconds and the rest apart, so the product stays exact however long the run.
  const int64_t fps = std::max(pace.fps, 1);
  const int64_t deadline = pace.start + pace.paced / fps * kNanosPerSecond +
                           pace.paced % fps * kNanosPerSecond / fps;
  if (now - deadline > kPaceSlack) {
    pace.start = now;
    pace.paced = 0;
    return now;
  }
  return deadline;
}

void SleepUntil(int64_t deadline, const std::function<bool()>& stop) {
  for (int64_t now = MonotonicNanos(); now < deadline && !stop(); now = MonotonicNanos()) {
    const int64_t until = std::min(deadline, now + kLookAtLeast);
#ifdef _WIN32
    // Windows' threads library sleeps to a deadline on the wall clock only, and refuses the
    // monotonic one at once: a wait on it would never sleep. The time left is slept instead,
    // in the whole milliseconds Windows sleeps in, rounded up: rounded down, the last part of
    // every wait would be no sleep at all.
    constexpr int64_t kMilli = 1'000'000;
    const int64_t left = (until - now + kMilli - 1) / kMilli * kMilli;
    const timespec span{static_cast<time_t>(left / kNanosPerSecond),
                        static_cast<long>(left % kNanosPerSecond)};
    nanosleep(&span, nullptr);
#else
    const timespec when{static_cast<time_t>(until / kNanosPerSecond),
                        static_cast<long>(until % kNanosPerSecond)};
    // An interruption (a signal) returns early; the loop looks at `stop` and sleeps again.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr);
#endif
  }
}

void AwaitFrame(FramePace& pace, int64_t frame, const std::function<bool()>& stop) {
  const int64_t now = MonotonicNanos();
  const int64_t deadline = PaceFrame(pace, frame, now);
  if (deadline > now) SleepUntil(deadline, stop);
}

}  // namespace cascadium
