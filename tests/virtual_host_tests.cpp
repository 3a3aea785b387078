// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/headless/virtual_host.h"

namespace cascadium {
namespace {

// Checks a simulated clock and keyboard that are driven by frame number, not by real time. The
// clock tests call BeginFrame and then read the time of day; the keyboard test calls BeginFrame,
// then CollectKeys, then takes keys from the queue. The rest covers the arithmetic: elapsed time
// is frame times frame time, cut to hundredths of a second and held as days plus hundredths, since
// the product can outgrow 64 bits. Fixed cases pin exact results, and where a 128-bit integer
// exists a sweep compares against it.
constexpr int64_t kLastFrame = std::numeric_limits<int64_t>::max();
constexpr uint64_t kDayNanos = 86'400'000'000'000;  // the longest frame time the tool accepts

TEST(VirtualClock, AdvancesByTheFrameTimeCutToHundredthsAndWrapsAtMidnight) {
  VirtualHost host(8639990, 30'000'000, {});  // 23:59:59.90, 0.03 s a frame
  host.BeginFrame(0);
  EXPECT_EQ(host.ReadTimeOfDay(), 8639990u);
  host.BeginFrame(3);  // 0.09 s on
  EXPECT_EQ(host.ReadTimeOfDay(), 8639999u);
  host.BeginFrame(4);  // 0.12 s on: past midnight
  EXPECT_EQ(host.ReadTimeOfDay(), 2u);
  VirtualHost thirds(0, 3'333'333, {});
  thirds.BeginFrame(3);  // 0.009999999 s: still 0 hundredths
  EXPECT_EQ(thirds.ReadTimeOfDay(), 0u);
  // The last frame a run can reach: 1067519911673 days and 55807 hundredths on.
  VirtualHost far(100, 10'000'000, {});
  // Frames are jumped to directly, so the time has to come from the frame number itself and not
  // from a count of BeginFrame calls.
  far.BeginFrame(kLastFrame);
  // The whole days drop out and the start time is added to the rest: 55,807 + 100 = 55,907.
  EXPECT_EQ(far.ReadTimeOfDay(), 55'907u);
}

TEST(VirtualKeyboard, KeysForAFrameEnterBeforeItPolls) {
  // The list is out of frame order on purpose: 'a' for frame 1 stands between the two keys of
  // frame 2.
  VirtualHost host(0, 20'000'000, {{2, OrdinaryKey('b')}, {1, OrdinaryKey('a')}, {2, OrdinaryKey('c')}});
  KeyQueue queue;
  host.BeginFrame(1);
  host.CollectKeys(queue);
  // A count of 1 shows that the keys of frame 2 are still held back.
  EXPECT_EQ(queue.count, 1);
  EXPECT_EQ(TakeKey(queue).chars[0], 'a');
  host.BeginFrame(2);
  host.CollectKeys(queue);
  // Keys that share a frame keep their order in the list, so 'b' comes before 'c'.
  EXPECT_EQ(TakeKey(queue).chars[0], 'b');
  EXPECT_EQ(TakeKey(queue).chars[0], 'c');
}

struct ElapsedCase {
  int64_t frame;
  uint64_t frameTimeNanos;
  VirtualElapsed elapsed;
};
// Exact values, worked out with arbitrary-precision integers.
class ElapsedTime : public ::testing::TestWithParam<ElapsedCase> {};
TEST_P(ElapsedTime, IsTheProductCutToHundredthsInDaysAndHundredths) {
  EXPECT_EQ(ElapsedHundredths(GetParam().frame, GetParam().frameTimeNanos), GetParam().elapsed);
}
// A negative frame counts as no time. With 1 ns cut from the longest frame time, the last frame
// falls short of 2^63 - 1 days by 106,751 days and 8,563,685 hundredths and a fraction, which
// leaves 76,314 hundredths after the cut.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ElapsedTime,
    ::testing::Values(ElapsedCase{0, kDayNanos, {0, 0}}, ElapsedCase{-5, kDayNanos, {0, 0}},
                      ElapsedCase{3, 3'333'333, {0, 0}}, ElapsedCase{3, 3'333'334, {0, 1}},
                      ElapsedCase{8'640'000, 10'000'000, {1, 0}},
                      ElapsedCase{int64_t{1} << 32, kDayNanos, {uint64_t{1} << 32, 0}},
                      ElapsedCase{123'456'789'012'345, 987'654'321, {1'411'257'304, 5'922'786}},
                      ElapsedCase{kLastFrame, 1, {106'751, 8'563'685}},
                      ElapsedCase{kLastFrame, 9'999'999, {1'067'519'804'921, 132'121}},
                      ElapsedCase{kLastFrame, 10'000'000, {1'067'519'911'673, 55'807}},
                      ElapsedCase{kLastFrame, kDayNanos - 1, {9'223'372'036'854'669'055, 76'314}},
                      ElapsedCase{kLastFrame, kDayNanos, {uint64_t{kLastFrame}, 0}}),
    [](const auto& info) {
      const int64_t frame = info.param.frame;
      // GoogleTest allows no minus sign in a parameter name, so -5 becomes "FrameMinus5".
      return "Frame" + (frame < 0 ? "Minus" + std::to_string(-frame) : std::to_string(frame)) +
             "Nanos" + std::to_string(info.param.frameTimeNanos);
    });

#if defined(__SIZEOF_INT128__)
// Where the compiler has a 128-bit integer, the plain product and quotient are the reference.
__extension__ typedef unsigned __int128 Wide;
Wide WideElapsed(int64_t frame, uint64_t frameTimeNanos) {
  // Widening before the multiplication keeps the product whole; it stays below 2^110.
  return static_cast<Wide>(static_cast<uint64_t>(frame < 0 ? 0 : frame)) * frameTimeNanos /
         10'000'000u;
}
Wide AsWide(const VirtualElapsed& e) { return static_cast<Wide>(e.days) * 8'640'000u + e.hundredths; }

TEST(ElapsedTime, AgreesWithTheWideProductAtEveryCarryAndAtRandom) {
  // Every limb boundary of both factors and of the hundredths and days they make.
  std::vector<int64_t> frames = {0, 1, 2, 8'639'999, 8'640'000, 8'640'001, kLastFrame - 1, kLastFrame};
  std::vector<uint64_t> times = {0, 1, 9'999'999, 10'000'000, 10'000'001, kDayNanos - 1, kDayNanos};
  for (int bit : {31, 32, 33, 47, 62}) {
    for (int64_t delta : {-1, 0, 1}) frames.push_back((int64_t{1} << bit) + delta);
  }
  // The powers stop at 45 because 2^47 would already exceed kDayNanos.
  for (int bit : {31, 32, 33, 45}) {
    for (int64_t delta : {-1, 0, 1}) times.push_back((uint64_t{1} << bit) + delta);
  }
  // The fixed seed gives the same draws on each run, so a failure can be repeated.
  std::mt19937_64 random(11);
  for (int i = 0; i < 600; ++i) {
    // Half the draws spread over all sizes, so small factors are met as often as large ones.
    const int frameBits = static_cast<int>(random() % 63) + 1;
    const int timeBits = static_cast<int>(random() % 47) + 1;
    // The shift stays within 1 to 63: the value is never negative, and a shift by 64 would be
    // undefined.
    frames.push_back(static_cast<int64_t>(random() >> (64 - (i % 2 ? 63 : frameBits))));
    // 47 bits reach past kDayNanos, so the remainder brings the draw back into 0 to kDayNanos.
    times.push_back((random() >> (64 - (i % 2 ? 47 : timeBits))) % (kDayNanos + 1));
  }
  for (int64_t frame : frames) {
    for (uint64_t time : times) {
      const VirtualElapsed elapsed = ElapsedHundredths(frame, time);
      // Needed beside the next check, which would also accept one day written as 0 days and
      // 8,640,000 hundredths.
      ASSERT_LT(elapsed.hundredths, 8'640'000u) << frame << " frames of " << time << " ns";
      ASSERT_TRUE(AsWide(elapsed) == WideElapsed(frame, time))
          << frame << " frames of " << time << " ns";
      // Keeps frame + 7 from overflowing.
      if (frame < kLastFrame - 7) {
        const VirtualElapsed later = ElapsedHundredths(frame + 7, time);
        ASSERT_EQ(HundredthsBetween(later, elapsed),
                  static_cast<uint64_t>(WideElapsed(frame + 7, time) - WideElapsed(frame, time)))
            << frame << " frames of " << time << " ns";
      }
    }
  }
}
#endif

TEST(ElapsedTime, DifferenceCountsTheDaysBetween) {
  const VirtualElapsed earlier{5, 8'639'999};
  EXPECT_EQ(HundredthsBetween({6, 0}, earlier), 1u);
  // Two days on, less the hundredths already gone: 17,280,000 + 1 - 8,639,999 = 8,640,002.
  EXPECT_EQ(HundredthsBetween({7, 1}, earlier), 8'640'002u);
  EXPECT_EQ(HundredthsBetween(earlier, earlier), 0u);
}

}  // namespace
}  // namespace cascadium
