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
    // The time left is slept, not a deadline on the monotonic clock: Windows' threads library
    // refuses one at once, so a wait there would never sleep, and under node emscripten's
    // does not wake at it. Being woken a little late costs nothing, as the next
    // frame's deadline stands where it was; an interruption (a signal) wakes it early, and
    // the loop looks at `stop` and sleeps again.
    int64_t left = until - now;
#ifdef _WIN32
    // Windows sleeps in whole milliseconds, less than one not at all: rounded up, the last
    // part of every wait is a sleep too.
    constexpr int64_t kMilli = 1'000'000;
    left = (left + kMilli - 1) / kMilli * kMilli;
#endif
    const timespec span{static_cast<time_t>(left / kNanosPerSecond),
                        static_cast<long>(left % kNanosPerSecond)};
    nanosleep(&span, nullptr);
  }
}

void AwaitFrame(FramePace& pace, int64_t frame, const std::function<bool()>& stop) {
  const int64_t now = MonotonicNanos();
  const int64_t deadline = PaceFrame(pace, frame, now);
  if (deadline > now) SleepUntil(deadline, stop);
}

}  // namespace cascadium
