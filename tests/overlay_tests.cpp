// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "kit/headless/headless_demo.h"
#include "shell/overlay.h"
#include "tests/screen_text.h"

namespace cascadium {
namespace {

// The count is on row 21 and the rate on row 22, both from the edition's own column. Reading 16
// cells takes in the blanks after the text, so leftovers of a longer line show up.
std::string CountLine(const HeadlessDemo& run, int count = 16) {
  return ReadCells(run.demo->platform.display, 21, run.demo->profile->overlayColumn, count, 128);
}
std::string RateLine(const HeadlessDemo& run, int count = 16) {
  return ReadCells(run.demo->platform.display, 22, run.demo->profile->overlayColumn, count, 128);
}

TEST(Overlay, ShowsTheCountAndTheRateBeforeTheFirstUpdate) {
  HeadlessDemo run;
  run.Type(OrdinaryKey('\t'));
  run.Frame();  // the Tab frame blanks both lines; the next one draws them
  EXPECT_EQ(CountLine(run), "                ");
  run.Frame();
  EXPECT_EQ(CountLine(run), "500 Particles   ");
  // The meter has not yet seen more than a second go by, so its rate is still zero.
  EXPECT_EQ(RateLine(run, 7), "0 FPS  ");
}

TEST(Overlay, PlusShowsTheOldCountInItsOwnFrame) {
  HeadlessDemo run;
  run.Type(OrdinaryKey('\t'));
  run.Frame();
  run.Type(OrdinaryKey('+'));
  run.Frame();
  // The line is drawn from the count as it was before this frame's key took effect; the 50 added
  // show one frame later.
  EXPECT_EQ(CountLine(run, 15), "500 Particles  ");
  run.Frame();
  EXPECT_EQ(CountLine(run, 15), "550 Particles  ");
}

TEST(Overlay, TabInTwoConsecutiveFramesLeavesBothLinesBlank) {
  HeadlessDemo run;
  // Both keys are typed ahead and each frame takes one, so the first Tab turns the overlay on and
  // the second turns it off before its lines were ever drawn.
  run.Type(OrdinaryKey('\t'));
  run.Type(OrdinaryKey('\t'));
  run.Frame();
  run.Frame();
  EXPECT_EQ(run.demo->run.showOverlay, 0);
  EXPECT_EQ(CountLine(run), std::string(16, ' '));
  EXPECT_EQ(RateLine(run), std::string(16, ' '));
  run.Frame();
  EXPECT_EQ(CountLine(run), std::string(16, ' '));
}

TEST(Overlay, ShorterLinesCoverTwoLostDigitsButNotThree) {
  HeadlessDemo run;
  Demo& demo = *run.demo;
  demo.run.activeCount = 1000;
  // Drawn directly, without a frame in between, so nothing but the new line itself can cover the
  // old one.
  DrawOverlay(demo);
  EXPECT_EQ(CountLine(run), "1000 Particles  ");
  demo.run.activeCount = 950;
  DrawOverlay(demo);
  EXPECT_EQ(CountLine(run), "950 Particles   ");
  // Two blanks follow the text. 123 FPS fills 7 cells, and 4 FPS with its blanks also fills 7, so
  // nothing is left. 1234 FPS fills 8, one more than 5 FPS and its blanks reach.
  demo.meter.framesPerSecond = 123;
  DrawOverlay(demo);
  demo.meter.framesPerSecond = 4;
  DrawOverlay(demo);
  EXPECT_EQ(RateLine(run, 9), "4 FPS    ");
  demo.meter.framesPerSecond = 1234;
  DrawOverlay(demo);
  demo.meter.framesPerSecond = 5;
  DrawOverlay(demo);
  EXPECT_EQ(RateLine(run, 9), "5 FPS  S ");  // the old line's last character stays
}

TEST(Overlay, EraseCoversEveryLineUpToSixDigitsAndNothingElse) {
  HeadlessDemo run;
  Demo& demo = *run.demo;
  // A copy of the whole screen, so the comparison at the end also finds pixels erased outside the
  // two lines.
  std::array<uint8_t, kScreenBytes> before = demo.platform.display.pixels;
  demo.run.activeCount = 1000;
  demo.meter.framesPerSecond = 999999;
  DrawOverlay(demo);
  // Shows that the line was really drawn; otherwise an overlay that drew nothing would pass the
  // comparison below.
  EXPECT_EQ(RateLine(run, 12), "999999 FPS  ");
  EraseOverlay(demo);
  EXPECT_EQ(demo.platform.display.pixels, before);
}

TEST(Overlay, PlacedPerEditionRightOfTheWindowIn12) {
  HeadlessDemo run(kEdition12);
  run.demo->run.activeCount = 4000;
  DrawOverlay(*run.demo);
  // Column 20 is written out here instead of being read from the profile, so a wrong value in the
  // profile is noticed.
  EXPECT_EQ(ReadCells(run.demo->platform.display, 21, 20, 16, 128), "4000 Particles  ");
  EXPECT_EQ(ReadCells(run.demo->platform.display, 21, 5, 4, 128), "    ");  // nothing left of it
}

TEST(FrameRateMeter, FirstUpdateCountsEveryFrameAndExactlyOneSecondIsNotEnough) {
  HeadlessDemo run;  // 0.02 s a frame
  for (int i = 0; i < 50; ++i) run.Frame();
  EXPECT_EQ(run.demo->meter.framesPerSecond, 0);  // frame 50 reads exactly one second later
  run.Frame();
  // The rate is the number of frames since the last mark, 51 - 0, and is not divided by the 1.02 s
  // they took, which would give 50.
  EXPECT_EQ(run.demo->meter.framesPerSecond, 51);
  EXPECT_EQ(run.demo->meter.lastFrameMark, 51);
  // The clock is in seconds since midnight: the start at 36000 plus 51 frames of 0.02 s.
  EXPECT_EQ(run.demo->meter.lastClock, 36001.02f);
  for (int i = 0; i < 51; ++i) run.Frame();
  EXPECT_EQ(run.demo->meter.framesPerSecond, 51);
}

TEST(FrameRateMeter, ShowsTheTrueRateAbove32767FramesASecond) {
  HeadlessDemo run(kEdition14, 3600000, 10'000);  // 10 microseconds a frame
  // The frame count and the host's clock are moved on together, so a single frame stands for
  // 101001 of them. The rate is then 101001 - 0, well beyond a signed 16-bit number.
  run.demo->run.frameCount = 101000;
  run.host.BeginFrame(101001);
  run.Frame();  // 1.01001 s after start-up
  EXPECT_EQ(run.demo->meter.framesPerSecond, 101001);
  run.demo->run.showOverlay = -1;
  DrawOverlay(*run.demo);
  EXPECT_EQ(RateLine(run, 12), "101001 FPS  ");
}

TEST(FrameRateMeter, KeepsUpdatingAcrossMidnight) {
  HeadlessDemo run(kEdition14, 8639950, 500'000'000);  // 23:59:59.50, half a second a frame
  run.Frame();                                         // 00:00:00.00
  run.Frame();                                         // 00:00:00.50: exactly one second on
  EXPECT_EQ(run.demo->meter.lastFrameMark, 0);
  // The clock has gone from 86399.5 to 1.0, a difference of -86398.5. Adding the 86400 seconds of
  // a day gives 1.5, which is more than a second, so the meter updates.
  run.Frame();  // 00:00:01.00
  EXPECT_EQ(run.demo->meter.framesPerSecond, 3);
  EXPECT_EQ(run.demo->meter.lastClock, 1.0f);
  run.Frame();
  run.Frame();
  EXPECT_EQ(run.demo->meter.lastFrameMark, 3);
  run.Frame();  // 00:00:02.50
  // Frame 5 was again exactly one second after the mark, so the update waits for frame 6, and 6 -
  // 3 gives 3 once more.
  EXPECT_EQ(run.demo->meter.lastFrameMark, 6);
  EXPECT_EQ(run.demo->meter.framesPerSecond, 3);
}

TEST(FrameRateMeter, CountsOnPastTwoToThe31Frames) {
  HeadlessDemo run(kEdition14, 3600000, 1'000'000'000);  // one second a frame
  run.demo->run.frameCount = INT32_MAX - 1;
  // The mark lies 10 frames before the count the next frame reaches, so the rate must be 10.
  run.demo->meter.lastFrameMark = INT32_MAX - 10;
  run.host.BeginFrame(2);
  run.Frame();  // frame 2^31 - 1, two seconds after start-up
  EXPECT_EQ(run.demo->meter.framesPerSecond, 10);
  // Two seconds on, since one second exactly would not bring an update.
  run.host.BeginFrame(4);
  run.Frame();  // frame 2^31
  // Widened before adding, because INT32_MAX + 1 would overflow in int.
  EXPECT_EQ(run.demo->run.frameCount, int64_t{INT32_MAX} + 1);
  EXPECT_EQ(run.demo->meter.framesPerSecond, 1);
  EXPECT_EQ(run.demo->meter.lastFrameMark, int64_t{INT32_MAX} + 1);
}

}  // namespace
}  // namespace cascadium
