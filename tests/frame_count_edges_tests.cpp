// SPDX-License-Identifier: MIT
// Frames past 2^31 and 2^32 and a clock passing midnight, taken through whole frames: the shimmer
// each deposit uses, the meter's updates and the rate line the overlay prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kit/headless/headless_demo.h"
#include "shell/overlay.h"
#include "tests/screen_text.h"

namespace cascadium {
namespace {

constexpr int64_t kTwoTo31 = int64_t{1} << 31;
constexpr int64_t kTwoTo32 = int64_t{1} << 32;

// Stands in for the kernel's far call: keeps the flow buffer as the particle pass left it, then
// runs the kernel as usual.
class KernelWatch : public MachineCodeRunner {
 public:
  explicit KernelWatch(Demo& demo) : demo_(demo) {}
  void FarCall(ByteBlock block, uint16_t codeSegment, uint16_t offset,
               const SegmentMap& segments) override {
    deposited = demo_.flow;
    demo_.nativeKernel.FarCall(block, codeSegment, offset, segments);
  }
  FlowBuffer deposited;

 private:
  Demo& demo_;
};

// Puts every active particle on one spot, standing still, so each frame's mark is one pixel.
void GatherParticles(Demo& demo, float x, float y) {
  for (int i = 1; i <= demo.run.activeCount; ++i) ParticleAt(demo.particles, i) = {x, y, 0, 0};
}

struct ShimmerCase {
  const char* name;
  int64_t firstFrame;
};
void PrintTo(const ShimmerCase& c, std::ostream* os) { *os << c.name; }
class ShimmerPastTheEdge : public ::testing::TestWithParam<ShimmerCase> {};

TEST_P(ShimmerPastTheEdge, EachFramesMarkTakesTheShimmerOfItsCountModulo1001) {
  HeadlessDemo run;
  Demo& demo = *run.demo;
  KernelWatch watch(demo);
  demo.platform.machineCode = &watch;
  demo.run.activeCount = 50;
  demo.run.frameCount = GetParam().firstFrame - 1;
  const int row = 70;
  const float x = 30;
  const int offset = demo.tables.rowOffset[row] + 30;
  std::vector<int> seen, expected, wrapped;
  for (int64_t frame = GetParam().firstFrame; frame < GetParam().firstFrame + 6; ++frame) {
    GatherParticles(demo, x, row);
    run.Frame();
    ASSERT_EQ(demo.run.frameCount, frame);
    seen.push_back(watch.deposited.bytes[offset]);
    expected.push_back((demo.tables.shimmer[frame % 1001] + demo.tables.shade[row]) & 0xFF);
    // What a count kept in 32 bits would have shown instead.
    auto low = static_cast<int32_t>(static_cast<uint32_t>(frame));
    int index = low % 1001 < 0 ? low % 1001 + 1001 : low % 1001;
    wrapped.push_back((demo.tables.shimmer[index] + demo.tables.shade[row]) & 0xFF);
  }
  EXPECT_EQ(seen, expected);
  if (GetParam().firstFrame + 6 > kTwoTo31) {
    EXPECT_NE(seen, wrapped) << "the case does not tell a 32-bit count apart";
  }
}

INSTANTIATE_TEST_SUITE_P(
    FrameCount, ShimmerPastTheEdge,
    ::testing::Values(ShimmerCase{"Across2To31", kTwoTo31 - 3},
                      ShimmerCase{"Across2To32", kTwoTo32 - 3},
                      ShimmerCase{"AcrossACycleOf1001", 1001 * 1001 - 3}),
    [](const auto& info) { return info.param.name; });

// Both edges at once: the count passes 2^31 (or 2^32) in the frames in which the clock passes
// midnight. A quarter of a second a frame, from 23:59:59.00 with the meter just updated: the
// reading of 00:00:00.00 is exactly one second on and does not count; each later update comes
// five frames after the one before.
struct BothEdgesCase {
  const char* name;
  int64_t countAtStart;
};
void PrintTo(const BothEdgesCase& c, std::ostream* os) { *os << c.name; }
class MeterAtBothEdges : public ::testing::TestWithParam<BothEdgesCase> {};

TEST_P(MeterAtBothEdges, UpdatesEveryFiveFramesAndTheRateLineSaysFive) {
  HeadlessDemo run(kEdition14, 8'639'900, 250'000'000);
  Demo& demo = *run.demo;
  const int64_t start = GetParam().countAtStart;
  demo.run.frameCount = start;
  demo.meter.lastFrameMark = start;
  demo.run.showOverlay = -1;
  std::vector<int64_t> updates;
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(run.Frame());
    if (demo.meter.lastFrameMark == demo.run.frameCount) updates.push_back(demo.run.frameCount);
  }
  EXPECT_EQ(updates, (std::vector<int64_t>{start + 5, start + 10, start + 15}));
  EXPECT_EQ(demo.meter.framesPerSecond, 5);
  EXPECT_EQ(demo.meter.lastClock, 2.75f);  // 00:00:02.75, frame 15
  const int column = demo.profile->overlayColumn;
  EXPECT_EQ(ReadCells(demo.platform.display, 22, column, 8, kOverlayColour), "5 FPS   ");
  EXPECT_EQ(ReadCells(demo.platform.display, 21, column, 16, kOverlayColour), "500 Particles   ");
}

INSTANTIATE_TEST_SUITE_P(
    FrameCount, MeterAtBothEdges,
    ::testing::Values(BothEdgesCase{"Across2To31", kTwoTo31 - 8},
                      BothEdgesCase{"Across2To32", kTwoTo32 - 8}),
    [](const auto& info) { return info.param.name; });

// The first update after a count of nearly 2^31 frames shows every one of them: the rate line
// is as wide as the number, and the next update, a second later, shrinks it again.
TEST(FrameCount, FirstUpdateAfterTwoTo31FramesShowsThemAll) {
  HeadlessDemo run(kEdition14, 8'639'950, 500'000'000);  // 23:59:59.50, half a second a frame
  Demo& demo = *run.demo;
  demo.run.frameCount = kTwoTo31 - 2;
  demo.run.showOverlay = -1;
  for (int i = 0; i < 3; ++i) {  // the third reads 00:00:01.00, 1.5 s on
    run.Frame();
  }
  EXPECT_EQ(demo.meter.framesPerSecond, kTwoTo31 + 1);
  const int column = demo.profile->overlayColumn;
  EXPECT_EQ(ReadCells(demo.platform.display, 22, column, 16, kOverlayColour), "2147483649 FPS  ");
  for (int i = 0; i < 3; ++i) {  // 00:00:02.50 is the next reading past a second
    run.Frame();
  }
  EXPECT_EQ(demo.meter.framesPerSecond, 3);
  // Nine characters shorter: the two blanks cover two, the rest of the old line stays.
  EXPECT_EQ(ReadCells(demo.platform.display, 22, column, 16, kOverlayColour), "3 FPS  649 FPS  ");
}

}  // namespace
}  // namespace cascadium
