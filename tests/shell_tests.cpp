// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <type_traits>

#include "kit/headless/headless_demo.h"
#include "platform/text.h"
#include "shell/overlay.h"
#include "tests/edition_names.h"

namespace cascadium {
namespace {

// The platform holds pointers into the demo's own blocks: a copied or moved demo would run
// against the original's buffers, so the type allows neither.
static_assert(!std::is_copy_constructible_v<Demo> && !std::is_copy_assignable_v<Demo>);
static_assert(!std::is_move_constructible_v<Demo> && !std::is_move_assignable_v<Demo>);

// From 10:00 the seed 36000.0 sets the state to D4E100. By the generator's rule the 4001st draw
// from there, the shimmer table's first, is 11111907 / 2^24, whose 5u of 3.31 gives entry 3, and
// the 5001st leaves the state at 1C20EB: exactly 4000 draws for the particles, then 1001 for
// the table.
TEST(StartUp, DrawsExactly4000ThenAnother1001Numbers) {
  // The second argument is the clock in hundredths of a second: 3600000 / 100 = 36000 s, which is
  // 10:00 and the seed worked out above.
  HeadlessDemo run(kEdition14, 3600000);
  // The final state pins the number of draws: one draw more or fewer in either loop would leave
  // another value here.
  EXPECT_EQ(run.demo->platform.random.state, 0x1C20EBu);
  EXPECT_EQ(run.demo->tables.shimmer[0], 3);
  EXPECT_EQ(run.demo->tables.shimmer[1], 4);
  EXPECT_EQ(run.demo->tables.shimmer[5], 0);
  // An entry of 5 needs rounding to the nearest: u stays below 1, so 5u stays below 5 and cutting
  // off the fraction could give 4 at most.
  EXPECT_EQ(run.demo->tables.shimmer[10], 5);
}

TEST(StartUp, LeavesTheReferenceStateForTheFirstFrame) {
  HeadlessDemo run;
  const Demo& demo = *run.demo;
  EXPECT_EQ(demo.run.activeCount, 500);
  EXPECT_EQ(demo.run.frameCount, 0);
  EXPECT_EQ(demo.run.showOverlay, 0);
  EXPECT_EQ(demo.run.smoothDeposit, 0);
  EXPECT_EQ(demo.meter.lastClock, 36000.0f);
  // Compares addresses, not contents: after all start-up work the selected block must be the
  // demo's own flow buffer.
  EXPECT_EQ(demo.platform.bytes.selected.data, demo.flow.bytes.data());
  EXPECT_EQ(demo.platform.display.mode, DisplayMode::kGraphics);
  EXPECT_EQ(run.Pixel(181, 25), 4);  // the inner box, not yet covered by a frame
  EXPECT_EQ(run.Pixel(180, 24), 32);
}

TEST(RunFrame, CopiesTheBufferIntoTheWindowEveryFrame) {
  HeadlessDemo run;
  run.Frame();
  for (int r = 0; r < 152; ++r) {
    for (int c = 0; c < 72; ++c) {
      // ASSERT rather than EXPECT, so a wrong copy stops at its first pixel instead of reporting
      // up to 72 x 152 = 10944 of them.
      ASSERT_EQ(run.Pixel(181 + c, 25 + r), FlowPixel(run.demo->flow, c, r));
    }
  }
  EXPECT_EQ(run.demo->run.frameCount, 1);
}

struct KeyCase {
  const char* name;
  const EditionProfile* profile;
  // Written straight into the run state after start-up, so a case can begin at a limit without the
  // presses that lead there.
  int startCount;
  KeyText key;
  int expectedCount;
  // What the frame leaves in keyCode. With no key waiting it is the edition's own filler, 96 in
  // edition 14 and 32 in edition 12; an extended key gives 0, its first character.
  int expectedCode;
};
class KeyCommands : public ::testing::TestWithParam<KeyCase> {};
TEST_P(KeyCommands, ChangeTheCountWithinItsLimits) {
  const KeyCase& c = GetParam();
  HeadlessDemo run(*c.profile);
  run.demo->run.activeCount = static_cast<int16_t>(c.startCount);
  // An empty KeyText stands for no key at all and is not typed, so the frame finds the queue
  // empty.
  if (c.key.length > 0) run.Type(c.key);
  EXPECT_TRUE(run.Frame());
  EXPECT_EQ(run.demo->run.activeCount, c.expectedCount);
  EXPECT_EQ(run.demo->run.keyCode, c.expectedCode);
  EXPECT_EQ(run.demo->run.showOverlay, 0);
  EXPECT_EQ(run.demo->run.smoothDeposit, 0);
}
// The limits are tried from both sides: in edition 13 a plus at 3950 still makes the full step of
// 50 to 4000, and the next one changes nothing. The last argument makes each case's name the
// test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCommands,
    ::testing::Values(
        KeyCase{"PlusAtTheTop", &kEdition14, 1000, OrdinaryKey('+'), 1000, 43},
        KeyCase{"Plus", &kEdition14, 500, OrdinaryKey('+'), 550, 43},
        KeyCase{"MinusAtTheFloor", &kEdition14, 50, OrdinaryKey('-'), 50, 45},
        KeyCase{"Minus", &kEdition14, 500, OrdinaryKey('-'), 450, 45},
        KeyCase{"NoKey", &kEdition14, 500, KeyText{}, 500, 96},
        KeyCase{"ExtendedKey", &kEdition14, 500, ExtendedKey(kExtendedUp), 500, 0},
        KeyCase{"OtherKey", &kEdition14, 500, OrdinaryKey('a'), 500, 97},
        KeyCase{"GraveIsNoCommand", &kEdition14, 500, OrdinaryKey('`'), 500, 96},
        KeyCase{"Plus13Under4000", &kEdition13, 3950, OrdinaryKey('+'), 4000, 43},
        KeyCase{"Plus13At4000", &kEdition13, 4000, OrdinaryKey('+'), 4000, 43},
        KeyCase{"Minus12AtFloor", &kEdition12, 50, OrdinaryKey('-'), 50, 45},
        KeyCase{"NoKeyIsABlank12", &kEdition12, 2000, KeyText{}, 2000, 32},
        KeyCase{"SpaceInertEarly", &kEditionEarly, 2000, OrdinaryKey(' '), 2000, 32},
        KeyCase{"SpaceInert13", &kEdition13, 2000, OrdinaryKey(' '), 2000, 32}),
    [](const auto& info) { return info.param.name; });

TEST(KeyCommands, PressesAcrossTheWholeRange) {
  struct Case {
    const EditionProfile* profile;
    // Counted in steps of 50: 9 presses take 500 to 50 and 19 take 50 to 1000; 39 take 2000 to 50
    // and 79 take 50 to 4000.
    int minusToFloor, plusToTop, top;
  };
  for (Case c : {Case{&kEdition14, 9, 19, 1000}, Case{&kEdition13, 39, 79, 4000}}) {
    HeadlessDemo run(*c.profile);
    // HandleKey is called directly, without queue or frames: 39 or 79 typed keys would overflow
    // the queue of fifteen.
    for (int i = 0; i < c.minusToFloor; ++i) HandleKey(*run.demo, '-');
    EXPECT_EQ(run.demo->run.activeCount, 50);
    HandleKey(*run.demo, '-');
    EXPECT_EQ(run.demo->run.activeCount, 50);
    for (int i = 0; i < c.plusToTop; ++i) HandleKey(*run.demo, '+');
    EXPECT_EQ(run.demo->run.activeCount, c.top);
  }
}

TEST(KeyCommands, SpaceTogglesTheDepositOnlyWhereTheEditionHasIt) {
  HeadlessDemo run;
  run.Type(OrdinaryKey(' '));
  run.Frame();
  // The flag is 0 or -1, not 1. Editions where the space does nothing are covered by the
  // SpaceInert cases above.
  EXPECT_EQ(run.demo->run.smoothDeposit, -1);
  run.Type(OrdinaryKey(' '));
  run.Frame();
  EXPECT_EQ(run.demo->run.smoothDeposit, 0);
}

TEST(RunFrame, PlusActsFromTheNextFrameOn) {
  HeadlessDemo run;
  run.Type(OrdinaryKey('+'));
  ParticleSet before = run.demo->particles;
  run.Frame();
  // Record 501 was not moved in the frame that read the key, but is in the next one.
  EXPECT_EQ(ParticleAt(run.demo->particles, 501).x, ParticleAt(before, 501).x);
  // This frame begins with the count of 550, so records 501 to 550 move and 551 is the first that
  // stays.
  run.Frame();
  EXPECT_NE(ParticleAt(run.demo->particles, 501).x, ParticleAt(before, 501).x);
  EXPECT_EQ(ParticleAt(run.demo->particles, 551).x, ParticleAt(before, 551).x);
}

TEST(RunFrame, LoweredCountFreezesAndRaisingResumes) {
  HeadlessDemo run;
  for (int i = 0; i < 9; ++i) run.Type(OrdinaryKey('-'));
  // A frame reads one key, so nine frames bring 500 down to 50 and the tenth finds no key. The
  // fifth minus gives 250, which stops record 300 from the sixth frame on.
  for (int i = 0; i < 10; ++i) run.Frame();
  EXPECT_EQ(run.demo->run.activeCount, 50);
  Particle frozen = ParticleAt(run.demo->particles, 300);
  for (int i = 0; i < 20; ++i) run.Frame();
  EXPECT_EQ(ParticleAt(run.demo->particles, 300).x, frozen.x);
  EXPECT_EQ(ParticleAt(run.demo->particles, 300).dy, frozen.dy);
  for (int i = 0; i < 9; ++i) run.Type(OrdinaryKey('+'));
  // The fifth plus brings the count back to 300, and as a count acts from the following frame, the
  // sixth of these ten is the first to move record 300.
  for (int i = 0; i < 10; ++i) run.Frame();
  // Resumed from where it stopped: one move with its stored velocity after reaching 300 again.
  EXPECT_NE(ParticleAt(run.demo->particles, 300).x, frozen.x);
}

TEST(RunFrame, EscCompletesItsFrameAndEarlierKeysActFirst) {
  HeadlessDemo run;
  run.Type(OrdinaryKey('+'));
  run.Type(OrdinaryKey('\t'));
  run.Type(OrdinaryKey(27));
  EXPECT_TRUE(run.Frame());
  EXPECT_TRUE(run.Frame());
  // Plus, Tab and Esc are read one per frame in the order typed, so the third frame returns false
  // and still counts in frameCount.
  EXPECT_FALSE(run.Frame());
  EXPECT_EQ(run.demo->run.frameCount, 3);
  EXPECT_EQ(run.demo->run.activeCount, 550);
  EXPECT_EQ(run.demo->run.showOverlay, -1);
  // The frame that read Esc still copied its buffer and drew the overlay.
  EXPECT_EQ(run.Pixel(181 + 40, 25 + 60), FlowPixel(run.demo->flow, 40, 60));
}

TEST(TypeAheadQueue, HoldsFifteenKeysAndDropsTheRest) {
  KeyQueue queue;
  for (int i = 0; i < 20; ++i) TypeKey(queue, OrdinaryKey(static_cast<uint8_t>('a' + i)));
  EXPECT_EQ(queue.count, KeyQueue::kCapacity);
  // The oldest keys are kept and come out in order, 'a' to 'o'; 'p' to 't' found the queue full.
  for (int i = 0; i < KeyQueue::kCapacity; ++i) EXPECT_EQ(TakeKey(queue).chars[0], 'a' + i);
  EXPECT_EQ(TakeKey(queue).length, 0);
  TypeKey(queue, ExtendedKey(kExtendedUp));
  KeyText up = TakeKey(queue);
  EXPECT_EQ(up.length, 2);
  EXPECT_EQ(up.chars[0], 0);
}

struct PlacementCase {
  const EditionProfile* profile;
  // Screen column of the frame's left edge. The 72 picture columns start one to its right, so 180
  // puts them at 181 to 252 and the right edge at 253.
  int outerLeft;
};
class WindowPlacement : public ::testing::TestWithParam<PlacementCase> {};
TEST_P(WindowPlacement, FrameAndCopyFollowTheEdition) {
  HeadlessDemo run(*GetParam().profile);
  const int left = GetParam().outerLeft;
  EXPECT_EQ(run.Pixel(left, 24), 32);
  EXPECT_EQ(run.Pixel(left + 73, 177), 32);
  EXPECT_EQ(run.Pixel(left - 1, 24), 0);
  EXPECT_EQ(run.Pixel(left + 1, 25), 4);
  // Start-up leaves the current point on the inner box's bottom right corner, for edition 14 at
  // (252, 176).
  EXPECT_EQ(run.demo->platform.display.current, (Point{static_cast<int16_t>(left + 72), 176}));
  // Four header bytes, 151 full rows of 72, then column 71: index 10947.
  run.demo->flow.bytes[4 + 72 * 151 + 71] = 77;  // a marked last pixel shows at the copy's corner
  run.Frame();
  EXPECT_EQ(run.Pixel(left + 72, 176), 77);
  EXPECT_EQ(run.Pixel(left + 1, 25), FlowPixel(run.demo->flow, 0, 0));
}
INSTANTIATE_TEST_SUITE_P(Editions, WindowPlacement,
                         ::testing::Values(PlacementCase{&kEdition14, 180},
                                           PlacementCase{&kEdition13, 180},
                                           PlacementCase{&kEdition12, 70},
                                           PlacementCase{&kEditionEarly, 70}),
                         [](const auto& info) { return EditionLabel(*info.param.profile); });

TEST(StartUp, EarlyEditionLoadsNoKernelAndKeepsTheBufferSelected) {
  HeadlessDemo run(kEditionEarly);
  // With no kernel loaded, no segment may be in use either.
  EXPECT_EQ(run.demo->kernel.length, 0);
  EXPECT_EQ(run.demo->platform.segments.count, 0);
  run.Frame();
  EXPECT_EQ(run.demo->platform.bytes.selected.data, run.demo->flow.bytes.data());
  EXPECT_EQ(run.demo->run.activeCount, 2000);
  EXPECT_EQ(run.demo->particles.capacity, 4000);
}

}  // namespace
}  // namespace cascadium
