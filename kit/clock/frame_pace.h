// SPDX-License-Identifier: MIT
// A run paced at so many frames a second, as the window's --fps, the screensavers' own pace and
// their display refresh keep it: frame k is due k / fps seconds after the count began, on the
// monotonic clock, so neither the time a frame takes nor a sleep's lateness adds up. A frame
// that comes late is caught up on (the next ones are due at once); after a stall longer than
// kPaceSlack (the machine asleep, the process stopped) the count starts afresh rather than run
// a burst of frames.
#pragma once

#include <cstdint>
#include <functional>

namespace cascadium {

inline constexpr int64_t kNanosPerSecond = 1'000'000'000;
// The refresh a display that does not say its own is taken to have.
inline constexpr int kAssumedRefreshRate = 60;
inline constexpr int64_t kPaceSlack = 250'000'000;
// The longest a wait goes without looking whether the run was asked to end.
inline constexpr int64_t kLookAtLeast = 50'000'000;

struct FramePace {
  int fps = 0;          // frames a second, 1 or more
  int64_t start = 0;    // when the count began, in monotonic nanoseconds
  int64_t paced = 0;    // frames counted since
};

// Nanoseconds on a clock that only goes forward.
int64_t MonotonicNanos();

// Counts `frame` (the frame loop's number: 0, start-up's picture, begins the count) at `now`
// and returns when it is due; a time not after `now` means at once.
int64_t PaceFrame(FramePace& pace, int64_t frame, int64_t now);

// Sleeps until `deadline` on the monotonic clock, or until `stop` says the run is to end: it is
// asked at least every kLookAtLeast and after every interruption.
void SleepUntil(int64_t deadline, const std::function<bool()>& stop);

// PaceFrame, then SleepUntil its deadline.
void AwaitFrame(FramePace& pace, int64_t frame, const std::function<bool()>& stop);

}  // namespace cascadium
