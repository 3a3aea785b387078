// SPDX-License-Identifier: MIT
// The pace the window's --fps and the screensavers keep: when each frame is due, how a late
// frame is caught up on and a stall forgotten, and the sleep that waits for a frame's turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/clock/frame_pace.h"

namespace cascadium {
namespace {

constexpr int64_t kStart = 5'000'000'000;  // an arbitrary monotonic reading

struct DueCase {
  const char* name;
  int fps;
  int64_t frame;    // counted on time from frame 0 at kStart
  int64_t dueAfter;  // nanoseconds after kStart
};
void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

class FrameDue : public testing::TestWithParam<DueCase> {};

// Every frame counted on time, each at the moment it was due: no sleep's lateness, no frame's
// cost, and no rounding adds up, however many frames came before.
TEST_P(FrameDue, AtItsOwnFractionOfASecond) {
  const DueCase& c = GetParam();
  FramePace pace{c.fps};
  int64_t due = PaceFrame(pace, 0, kStart);
  EXPECT_EQ(due, kStart);
  for (int64_t frame = 1; frame <= c.frame; ++frame) due = PaceFrame(pace, frame, due);
  EXPECT_EQ(due - kStart, c.dueAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Paces, FrameDue,
    testing::Values(DueCase{"SixtyAFrame", 60, 1, 16'666'666},
                    DueCase{"SixtyASecondOn", 60, 60, kNanosPerSecond},
                    DueCase{"SeventyAnHourOn", 70, 70 * 3600, 3600 * kNanosPerSecond},
                    DueCase{"SevenNoDrift", 7, 1000, 142'857'142'857},
                    DueCase{"OneASecond", 1, 3, 3 * kNanosPerSecond},
                    DueCase{"ThousandOneFrame", 1000, 1, 1'000'000}),
    [](const testing::TestParamInfo<DueCase>& info) { return std::string(info.param.name); });

struct LateCase {
  const char* name;
  int64_t late;       // how long after its time frame 10 of a 100-a-second pace comes
  bool countsAfresh;  // the count starts again at that frame
};
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateFrame : public testing::TestWithParam<LateCase> {};

TEST_P(LateFrame, IsCaughtUpOnUnlessItWasAStall) {
  const LateCase& c = GetParam();
  FramePace pace{100};
  PaceFrame(pace, 0, kStart);
  for (int64_t frame = 1; frame < 10; ++frame) PaceFrame(pace, frame, kStart + frame * 10'000'000);
  const int64_t onTime = kStart + 100'000'000;
  const int64_t now = onTime + c.late;
  const int64_t due = PaceFrame(pace, 10, now);
  const int64_t next = PaceFrame(pace, 11, now);
  if (c.countsAfresh) {
    // Due at once, and the next a pace's step after it, not a burst to make up the stall.
    EXPECT_EQ(due, now);
    EXPECT_EQ(next, now + 10'000'000);
  } else {
    // Due when it was due, so it runs at once, as does the next while it is behind.
    EXPECT_EQ(due, onTime);
    EXPECT_EQ(next, onTime + 10'000'000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lateness, LateFrame,
    testing::Values(LateCase{"OnTime", 0, false}, LateCase{"AFewFramesLate", 40'000'000, false},
                    LateCase{"JustWithinTheSlack", kPaceSlack, false},
                    LateCase{"JustPastTheSlack", kPaceSlack + 1, true},
                    LateCase{"AsleepAnHour", 3600 * kNanosPerSecond, true}),
    [](const testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

TEST(FramePaceRestart, FrameZeroStartsTheCountAgain) {
  FramePace pace{50};
  PaceFrame(pace, 0, kStart);
  PaceFrame(pace, 1, kStart);
  const int64_t later = kStart + 100 * kNanosPerSecond;
  EXPECT_EQ(PaceFrame(pace, 0, later), later);
  EXPECT_EQ(PaceFrame(pace, 1, later), later + 20'000'000);
}

// It sleeps: a wait that only looked at the clock until the deadline would ask whether to stop
// thousands of times in its 20 milliseconds, and burn a core.
TEST(SleepUntil, SleepsUntilTheDeadline) {
  const int64_t deadline = MonotonicNanos() + 20'000'000;
  int asked = 0;
  SleepUntil(deadline, [&] {
    ++asked;
    return false;
  });
  EXPECT_GE(MonotonicNanos(), deadline);
  EXPECT_GE(asked, 1);
  EXPECT_LE(asked, 10);
}

// A deadline an hour away: the test's timeout fails it unless the stop is heeded.
TEST(SleepUntil, EndsWhenAskedToStop) {
  const int64_t deadline = MonotonicNanos() + 3600 * kNanosPerSecond;
  int asked = 0;
  SleepUntil(deadline, [&] { return ++asked == 3; });
  EXPECT_EQ(asked, 3);
  EXPECT_LT(MonotonicNanos(), deadline);
}

TEST(SleepUntil, APassedDeadlineAsksNothing) {
  int asked = 0;
  SleepUntil(MonotonicNanos() - 1, [&] {
    ++asked;
    return false;
  });
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace cascadium
