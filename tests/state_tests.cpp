// SPDX-License-Identifier: MIT
// A run's state saved between two frames and restored into a run started up afresh: the
// restored run goes on exactly as the saved one did, and a block that is damaged, foreign or
// holds a value no run can go on from is refused with the target left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kit/headless/headless_demo.h"
#include "kit/state/run_state.h"
#include "shell/run_demo.h"
#include "tests/edition_names.h"

namespace cascadium {
namespace {

// Cuts scripted demo runs between two frames, saves them as byte blocks and checks what becomes of
// the blocks. The first group runs for each edition: a block goes into a fresh run or back into
// its own, and the run that goes on must match one that was not cut, byte for byte. The second
// group builds on one edition 1.4 block, either damaged as raw bytes or read into a snapshot,
// altered and written again, and expects a refusal that gives the reason and leaves the target
// alone. Keys come from a script and time from a virtual clock, so equal runs give equal blocks.
constexpr uint32_t kClock = 3'600'000;
// The start above is in hundredths of a second, so 3,600,000 is 36,000 seconds, or 10:00 in the
// morning. A frame of 20,000,000 nanoseconds is 20 ms, which puts the cut at frame 120 2.4 seconds
// into the run and the end at frame 300 6 seconds in.
constexpr uint64_t kFrameTime = 20'000'000;
constexpr int64_t kCut = 120;
constexpr int64_t kLength = 300;

// Overlay and smooth deposit on from frame 1; at the cut more keys wait than the run has frames
// left to read them in before the next ones come, and after it the overlay goes off and on.
std::vector<ScriptedKey> Script() {
  std::vector<ScriptedKey> keys = {{1, OrdinaryKey(kTabCode)}, {1, OrdinaryKey(kSpaceCode)},
                                   {1, OrdinaryKey(kPlusCode)}};
  for (uint8_t code : std::initializer_list<uint8_t>{kPlusCode, kMinusCode, kPlusCode, kPlusCode, 'x', kPlusCode, kPlusCode,
                       kMinusCode, kPlusCode}) {
    keys.push_back({kCut, OrdinaryKey(code)});
  }
  // With the nine above, this makes ten keys that arrive in the very frame of the cut, so the
  // saved queue also holds a key of the extended kind.
  keys.push_back({kCut, ExtendedKey(kExtendedUp)});
  keys.push_back({150, OrdinaryKey(kTabCode)});
  keys.push_back({151, OrdinaryKey(kTabCode)});
  keys.push_back({200, OrdinaryKey(kSpaceCode)});
  return keys;
}

// Strictly later than the frame: a key of the cut frame itself has already gone into the queue
// that the block saves, and giving it to the new host too would deliver it twice.
std::vector<ScriptedKey> KeysAfter(const std::vector<ScriptedKey>& keys, int64_t frame) {
  std::vector<ScriptedKey> later;
  for (const ScriptedKey& key : keys) {
    if (key.frame > frame) later.push_back(key);
  }
  return later;
}

// Sizes the buffer from the run's own edition, as the save writes into a buffer the caller
// provides. The check is an EXPECT because a function that returns a value cannot use ASSERT;
// after a failure the block still comes back, and the test goes on as failed.
std::vector<uint8_t> Save(const HeadlessDemo& run) {
  std::vector<uint8_t> block(RunStateSize(*run.demo->profile));
  const std::string error = SaveRunState(*run.demo, run.host.Clock(), block);
  EXPECT_EQ(error, "");
  return block;
}

// A run started up as usual for its edition, then given the block's state and clock.
struct ResumedRun {
  ResumedRun(const EditionProfile& edition, std::span<const uint8_t> block,
             std::vector<ScriptedKey> keys)
      : host(0, 0, {}), demo(CreateDemo(edition, host)) {
    StartUp(*demo);
    error = LoadRunState(block, *demo, clock);
    // Assigned into the existing member, so the demo goes on with the same host object it was
    // created with. The host then has to be told which frame is next, or it would count from its
    // own beginning instead of from the cut.
    host = VirtualHost(clock.startHundredths, clock.frameTimeNanos, std::move(keys));
    host.BeginFrame(clock.frame);
  }
  void Frames(int64_t count) {
    for (int64_t i = 0; i < count; ++i) StepDemo(*demo);
  }

  // The order matters: members are initialized as they are declared, and the demo's initializer
  // uses the host. A failed load is only recorded in the error, so a test has to look at it before
  // it calls Frames.
  VirtualHost host;
  std::unique_ptr<Demo> demo;
  VirtualClock clock;
  std::string error;
};

class SavedRun : public ::testing::TestWithParam<const EditionProfile*> {};

// Plays the same script twice, once through all 300 frames and once as 120 frames, a block and 180
// more in a new run.
TEST_P(SavedRun, GoesOnAfterRestoreExactlyAsTheRunThatWasNeverCut) {
  const EditionProfile& edition = *GetParam();
  HeadlessDemo whole(edition, kClock, kFrameTime, Script());
  whole.Frames(kLength);
  HeadlessDemo cut(edition, kClock, kFrameTime, Script());
  cut.Frames(kCut);
  // These guards keep the comparison from passing for nothing: the state at the cut must really
  // hold waiting keys, a visible overlay and, in editions that have it, the smooth deposit. In the
  // others the same key must have left the flag at 0.
  ASSERT_GT(cut.demo->platform.keys.count, 1) << "the queue must hold keys at the cut";
  ASSERT_NE(cut.demo->run.showOverlay, 0);
  ASSERT_EQ(cut.demo->run.smoothDeposit != 0, edition.hasSmoothDeposit);
  const std::vector<uint8_t> block = Save(cut);

  // The host that restores runs only the keys after the cut: the queue's come from the block.
  ResumedRun resumed(edition, block, KeysAfter(Script(), kCut));
  ASSERT_EQ(resumed.error, "");
  resumed.Frames(kLength - kCut);

  const Demo& a = *whole.demo;
  const Demo& b = *resumed.demo;
  // Compared part by part first, so that a failure names what went astray; the comparison of whole
  // blocks further down would only show that some byte differs.
  EXPECT_EQ(a.flow.bytes, b.flow.bytes);
  EXPECT_EQ(a.platform.display.pixels, b.platform.display.pixels);
  EXPECT_EQ(a.platform.display.dac.entries, b.platform.display.dac.entries);
  EXPECT_EQ(a.platform.display.text.cells, b.platform.display.text.cells);
  EXPECT_EQ(a.platform.random.state, b.platform.random.state);
  EXPECT_EQ(a.run.activeCount, b.run.activeCount);
  EXPECT_EQ(a.meter.framesPerSecond, b.meter.framesPerSecond);
  // Everything a block holds, the clock included, is the same as the uncut run's.
  EXPECT_EQ(Save(whole), [&] {
    // Save takes a HeadlessDemo, which a ResumedRun is not, so the block is written here directly,
    // with the resumed host's clock.
    std::vector<uint8_t> again(block.size());
    EXPECT_EQ(SaveRunState(b, resumed.host.Clock(), again), "");
    return again;
  }());
}

// The size must not depend on how far a run has come, or a caller could not set aside one buffer
// for every save.
TEST_P(SavedRun, HasOneSizePerEditionAndSectionsThatTileIt) {
  const EditionProfile& edition = *GetParam();
  HeadlessDemo run(edition, kClock, kFrameTime, Script());
  const std::size_t atStart = Save(run).size();
  run.Frames(kCut);
  EXPECT_EQ(Save(run).size(), atStart);
  EXPECT_EQ(atStart, RunStateSize(edition));
  const std::vector<RunStateSection> sections = RunStateSections(edition);
  // Fatal when it fails, since the particle section is picked out by index below.
  ASSERT_EQ(sections.size(), 11u);
  // Holds the end of the section before, so a gap or an overlap shows at the first section that
  // does not start there, and the last end must be the size of the block.
  std::size_t next = 0;
  for (const RunStateSection& section : sections) {
    EXPECT_EQ(section.offset, next) << section.name;
    EXPECT_GT(section.size, 0u) << section.name;
    next = section.offset + section.size;
  }
  EXPECT_EQ(next, RunStateSize(edition));
  EXPECT_EQ(sections[6].name, "particles");
  // Sixteen bytes a particle: the 1000 of edition 1.4 take 16,000 of its 97,876 bytes.
  EXPECT_EQ(sections[6].size, static_cast<std::size_t>(edition.particleCapacity) * 16);
}

TEST_P(SavedRun, ReadBackWritesTheSameBytesAgain) {
  const EditionProfile& edition = *GetParam();
  // Zero frames gives the state as start-up leaves it; the cut gives one with keys waiting and the
  // overlay on.
  for (int64_t frames : {int64_t{0}, kCut}) {
    HeadlessDemo run(edition, kClock, kFrameTime, Script());
    run.Frames(frames);
    const std::vector<uint8_t> block = Save(run);
    auto snapshot = std::make_unique<RunSnapshot>();
    ASSERT_EQ(ReadRunState(block, &edition, *snapshot), "");
    // Writing what was read must give the same bytes, checksum included, so a field that the
    // reader drops or changes shows here even if no later frame would depend on it.
    EXPECT_EQ(WriteRunState(*snapshot), block) << frames << " frames";
    EXPECT_EQ(snapshot->clock, run.host.Clock());
    EXPECT_EQ(snapshot->run.frameCount, frames);
  }
}

TEST_P(SavedRun, ALongRunWithEveryKeyStaysLoadable) {
  // States far from start-up: every particle has respawned many times, the count has been at
  // both ends, so each check must let through whatever a real run holds.
  const EditionProfile& edition = *GetParam();
  std::vector<ScriptedKey> keys;
  // The step of 7 moves the index on by one each time, as 7 % 6 is 1: frames 1, 8 and 15 take
  // codes 1, 2 and 3. So all six codes come round every 42 frames, with three plus keys to one
  // minus.
  for (int64_t f = 1; f <= 3000; f += 7) {
    const uint8_t codes[] = {kPlusCode, kPlusCode, kMinusCode, kTabCode, kSpaceCode, kPlusCode};
    keys.push_back({f, OrdinaryKey(codes[f % 6])});
  }
  // Forty minus keys, one a frame, against five keys from the loop above in the same stretch, to
  // take the count down again.
  for (int64_t f = 1500; f < 1540; ++f) keys.push_back({f, OrdinaryKey(kMinusCode)});
  // The start is 1,000 hundredths, or 10 seconds, short of the 8,640,000 in a day. At 30 ms a
  // frame midnight passes near frame 334, within the fourth of the thirty batches, so the later
  // blocks come from after the clock has wrapped.
  HeadlessDemo run(edition, 8'639'000, 30'000'000, keys);  // past midnight on the way
  for (int step = 0; step < 30; ++step) {
    run.Frames(100);
    auto snapshot = std::make_unique<RunSnapshot>();
    ASSERT_EQ(ReadRunState(Save(run), &edition, *snapshot), "") << "after frame "
                                                               << run.demo->run.frameCount;
  }
}

TEST_P(SavedRun, RewindsTheSameRunEvenPastItsExitScreen) {
  // A frontend's rewind: the block goes back into the very run it came from, which has since
  // gone on and even ended with its exit screen shown.
  const EditionProfile& edition = *GetParam();
  std::vector<ScriptedKey> keys = Script();
  // Later than frame 160, where the second block is taken, because a run that has ended can no
  // longer be saved.
  keys.push_back({190, OrdinaryKey(kEscCode)});
  HeadlessDemo run(edition, kClock, kFrameTime, keys);
  run.Frames(kCut);
  const std::vector<uint8_t> atCut = Save(run);
  run.Frames(40);
  const std::vector<uint8_t> later = Save(run);
  while (run.Frame()) {
  }
  ASSERT_EQ(run.demo->platform.display.mode, DisplayMode::kText);
  VirtualClock clock;
  ASSERT_EQ(LoadRunState(atCut, *run.demo, clock), "");
  // The old host's clock has run on past the cut, so it is replaced as well. The Tab keys of
  // frames 150 and 151 are delivered a second time, and the 40 frames must lead to the same block
  // as before.
  run.host = VirtualHost(clock.startHundredths, clock.frameTimeNanos, KeysAfter(keys, kCut));
  run.host.BeginFrame(clock.frame);
  run.Frames(40);
  EXPECT_EQ(Save(run), later);
}

INSTANTIATE_TEST_SUITE_P(EveryEdition, SavedRun,
                         ::testing::ValuesIn(AllEditions().begin(), AllEditions().end()),
                         EditionName);

// The block of an edition 1.4 run cut at frame 120, and a snapshot of it.
class StateBlock : public ::testing::Test {
 protected:
  // Runs anew for each test, so no test sees what another did to the block or the run.
  StateBlock() : run(kEdition14, kClock, kFrameTime, Script()) {
    run.Frames(kCut);
    block = Save(run);
  }
  // Gives a separate copy at each call, which a test may alter while the block stays intact. The
  // read is given no edition to hold the block to.
  std::unique_ptr<RunSnapshot> Snapshot() const {
    auto snapshot = std::make_unique<RunSnapshot>();
    EXPECT_EQ(ReadRunState(block, nullptr, *snapshot), "");
    return snapshot;
  }
  // Why a target refuses the block, and whether the target's state stayed as it was.
  std::string Refusal(std::span<const uint8_t> bytes, bool& targetUnchanged) {
    // Differs from the saved run in start time, keys and frame count, so even a load that stops
    // halfway would leave a trace in the comparison.
    HeadlessDemo target(kEdition14, 100, kFrameTime, {{3, OrdinaryKey(kTabCode)}});
    target.Frames(10);
    const std::vector<uint8_t> before = Save(target);
    // Values that the block's clock does not hold, so a clock written before the refusal shows.
    VirtualClock clock{1, 2, 3};
    std::string error = LoadRunState(bytes, *target.demo, clock);
    targetUnchanged = Save(target) == before && clock == VirtualClock{1, 2, 3};
    return error;
  }

  HeadlessDemo run;
  std::vector<uint8_t> block;
};

// One way to spoil the raw bytes. The header's numbers lie low byte first, so a case alters them
// through their first byte: b[20] ^= 1 turns the length 97876 into 97877. Some reasons spell out
// the full size, so a change to the layout of edition 1.4 has to be followed here.
struct DamageCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  const char* reason;  // a part of the refusal's line
};

class DamagedBlock : public StateBlock, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedBlock, IsRefusedWithItsReasonAndTheTargetUnchanged) {
  std::vector<uint8_t> bytes = block;
  GetParam().damage(bytes);
  bool unchanged = false;
  const std::string error = Refusal(bytes, unchanged);
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  EXPECT_TRUE(unchanged);
}

// Flips one bit in the middle byte of the named section and leaves the checksum as it was. The
// place comes from the section table, so it follows the layout; a name not found there fails the
// test, as the block would otherwise go on undamaged.
void FlipIn(std::vector<uint8_t>& bytes, std::string_view name) {
  for (const RunStateSection& section : RunStateSections(kEdition14)) {
    if (section.name == name) {
      bytes[section.offset + section.size / 2] ^= 0x10;
      return;
    }
  }
  ADD_FAILURE() << "no section " << name;
}

// Byte offsets of the header's fields: magic 0, version 8, edition 12, length 20.
const DamageCase kDamageCases[] = {
    {"Empty", [](auto& b) { b.clear(); }, "empty"},
    {"ShorterThanAHeader", [](auto& b) { b.resize(10); }, "truncated: 10 bytes"},
    {"TruncatedByOneByte", [](auto& b) { b.pop_back(); }, "truncated: 97875 of 97876"},
    {"TruncatedToItsHeader", [](auto& b) { b.resize(24); }, "truncated: 24 of"},
    {"TrailingByte", [](auto& b) { b.push_back(0); }, "1 bytes follow"},
    {"WrongMagic", [](auto& b) { b[3] = 'X'; }, "not a Cascadium run state"},
    {"WrongVersion", [](auto& b) { b[8] = 2; }, "format version 2; this build reads version 1"},
    {"UnknownEdition", [](auto& b) { b[12] = '9'; }, "no known edition"},
    {"EditionNameWithTrailingJunk", [](auto& b) { b[19] = 'x'; }, "no known edition"},
    {"OtherEdition",
     [](auto& b) {
       // Spells an edition that exists, so the refusal has to come from comparing it with the
       // target's, not from the lookup that turns away unknown names.
       b[12] = '1', b[13] = '.', b[14] = '3';
     },
     "edition 1.3, not 1.4"},
    {"WrongLength", [](auto& b) { b[20] ^= 1; }, "length field says 97877"},
    {"FlippedInRun", [](auto& b) { FlipIn(b, "run"); }, "checksum mismatch"},
    {"FlippedInMeter", [](auto& b) { FlipIn(b, "meter"); }, "checksum"},
    {"FlippedInClock", [](auto& b) { FlipIn(b, "clock"); }, "checksum"},
    {"FlippedInRandom", [](auto& b) { FlipIn(b, "random"); }, "checksum"},
    {"FlippedInKeys", [](auto& b) { FlipIn(b, "keys"); }, "checksum"},
    {"FlippedInParticles", [](auto& b) { FlipIn(b, "particles"); }, "checksum"},
    {"FlippedInFlow", [](auto& b) { FlipIn(b, "flow"); }, "checksum"},
    {"FlippedInShimmer", [](auto& b) { FlipIn(b, "shimmer"); }, "checksum"},
    {"FlippedInDisplay", [](auto& b) { FlipIn(b, "display"); }, "checksum"},
    {"FlippedInChecksum", [](auto& b) { FlipIn(b, "checksum"); }, "checksum"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedBlock, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A block whose checksum is right but one value is no state a run can go on from: each would
// send a later frame astray (a write outside the buffer, a flag that is no flag) or is
// one no run reaches.
struct BadValueCase {
  // Alters a decoded snapshot rather than bytes, so a case can name the field it spoils.
  const char* name;
  std::function<void(RunSnapshot&)> change;
  const char* reason;
};

class BadValue : public StateBlock, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValue, IsRefusedNamingItEvenWithARightChecksum) {
  std::unique_ptr<RunSnapshot> snapshot = Snapshot();
  GetParam().change(*snapshot);
  // The writer does not judge the values and gives the block a matching checksum, so the refusal
  // can come only from the check of the value itself.
  const std::vector<uint8_t> bytes = WriteRunState(*snapshot);
  bool unchanged = false;
  const std::string error = Refusal(bytes, unchanged);
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_TRUE(unchanged);
}

// Every ordered comparison with NaN is false, so a check that asks only whether a value is below
// or above its limits would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Counts particles from 1, as the refusals do: particle 17 is record 16. An index of 0 would wrap
// to a huge one.
Particle& P(RunSnapshot& s, int i) { return s.particles.records[static_cast<std::size_t>(i - 1)]; }

// Many values lie just past a limit: a palette component of 64 where 63 is the highest, or
// 0x1000000, the first number that needs a 25th bit. Reasons such as "particle 1 " end in a space,
// so that a refusal naming particle 17 does not satisfy them.
const BadValueCase kBadValueCases[] = {
    {"CountNotAStep", [](auto& s) { s.run.activeCount = 525; }, "activeCount 525"},
    {"CountBelowFifty", [](auto& s) { s.run.activeCount = 0; }, "activeCount 0"},
    {"CountAboveCapacity", [](auto& s) { s.run.activeCount = 1050; }, "50 to 1000"},
    {"FrameCountNegative", [](auto& s) { s.run.frameCount = -1; }, "frameCount -1"},
    {"FrameCountLast",
     [](auto& s) {
       // Counting one frame more would overflow the signed integer.
       s.run.frameCount = std::numeric_limits<int64_t>::max();
     },
     "no next frame"},
    {"OverlayNotAFlag", [](auto& s) { s.run.showOverlay = 1; }, "neither 0 nor -1"},
    {"SmoothNotAFlag", [](auto& s) { s.run.smoothDeposit = 2; }, "neither 0 nor -1"},
    {"KeyTextTooLong", [](auto& s) { s.run.keyText.length = 3; }, "more than two"},
    {"LastClockNaN", [](auto& s) { s.meter.lastClock = kNaN; }, "lastClock"},
    {"LastClockADay", [](auto& s) { s.meter.lastClock = 86400.0f; }, "lastClock"},
    {"FrameMarkAhead", [](auto& s) { s.meter.lastFrameMark = s.run.frameCount + 1; }, "meter"},
    {"RateAboveMark", [](auto& s) { s.meter.framesPerSecond = s.meter.lastFrameMark + 1; }, "meter"},
    {"ClockStartADay", [](auto& s) { s.clock.startHundredths = 8'640'000; }, "clock"},
    {"FrameTimeOverADay",
     [](auto& s) {
       // A day is 86,400 seconds, and this is one nanosecond longer.
       s.clock.frameTimeNanos = 86'400'000'000'001;
     },
     "clock"},
    {"ClockFrameNegative", [](auto& s) { s.clock.frame = -5; }, "clock"},
    {"RandomWiderThan24Bits", [](auto& s) { s.random.state = 0x1000000; }, "24 bits"},
    {"QueueHeadPastEnd", [](auto& s) { s.keys.head = 15; }, "head or count"},
    {"QueueCountPastCapacity", [](auto& s) { s.keys.count = 16; }, "head or count"},
    {"QueuedKeyEmpty",
     [](auto& s) {
       // The head slot holds the next key to be read, wherever in the ring the run has left it, so
       // it is looked up and not fixed as a number.
       s.keys.keys[static_cast<std::size_t>(s.keys.head)].length = 0;
     },
     "slot"},
    {"QueueSlotTooLong", [](auto& s) { s.keys.keys[0].length = 7; }, "slot 0"},
    {"ParticleRightOfField", [](auto& s) { P(s, 17).x = 70.5f; }, "particle 17"},
    {"ParticleLeftOfField", [](auto& s) { P(s, 1).x = -0.5f; }, "particle 1 "},
    {"ParticleAboveField", [](auto& s) { P(s, 600).y = -1.0f; }, "particle 600"},
    {"ParticleBelowBottom", [](auto& s) { P(s, 1000).y = 148.5f; }, "particle 1000"},
    {"ParticleRising", [](auto& s) { P(s, 2).dy = -0.01f; }, "particle 2 "},
    {"ParticleDriftingRight", [](auto& s) { P(s, 3).dx = 0.01f; }, "particle 3 "},
    {"ParticleDriftTooFast", [](auto& s) { P(s, 4).dx = -0.6f; }, "particle 4 "},
    {"ParticleNaN", [](auto& s) { P(s, 5).x = kNaN; }, "particle 5 "},
    {"ParticleInfiniteFall",
     [](auto& s) {
       // Infinity is not negative, so the check for a rising particle does not catch it.
       P(s, 6).dy = std::numeric_limits<float>::infinity();
     },
     "particle 6 "},
    {"FlowHeader", [](auto& s) { s.flow.bytes[2] = 200; }, "576 bits by 152 rows"},
    {"ShimmerAboveFive", [](auto& s) { s.shimmer[1000] = 6; }, "shimmer entry 1000"},
    {"ShimmerNegative", [](auto& s) { s.shimmer[0] = -1; }, "shimmer entry 0 "},
    {"DisplayInTextMode", [](auto& s) { s.display.mode = DisplayMode::kText; }, "graphics mode"},
    {"DisplayModeUnknown",
     [](auto& s) {
       s.display.mode = static_cast<DisplayMode>(9);
     },
     "graphics mode"},
    {"PaletteComponentAbove63", [](auto& s) { s.display.dac.entries[200][1] = 64; }, "entry 200"},
    {"PalettePortComponent", [](auto& s) { s.display.dac.component = 3; }, "palette port"},
    {"PalettePendingAbove63", [](auto& s) { s.display.dac.pending[2] = 99; }, "palette port"},
    {"TextRowZero", [](auto& s) { s.display.text.row = 0; }, "text cursor"},
    {"TextColumnPastRow", [](auto& s) { s.display.text.column = 42; }, "text cursor"},
    {"TextWidthZero", [](auto& s) { s.display.text.columns = 0; }, "text cursor"},
    {"TextWidthOfTheTextScreen", [](auto& s) { s.display.text.columns = 80; }, "text cursor"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadValue, ::testing::ValuesIn(kBadValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateBlock, TheSmoothDepositIsRefusedInAnEditionWithoutIt) {
  HeadlessDemo other(kEdition13, kClock, kFrameTime, {});
  other.Frames(3);
  auto snapshot = std::make_unique<RunSnapshot>();
  ASSERT_EQ(ReadRunState(Save(other), &kEdition13, *snapshot), "");
  // A proper flag value, unlike the 2 in the table above, so it is the edition alone that makes it
  // wrong.
  snapshot->run.smoothDeposit = -1;
  RunSnapshot untouched;
  EXPECT_NE(ReadRunState(WriteRunState(*snapshot), &kEdition13, untouched).find("has none"),
            std::string::npos);
  EXPECT_EQ(untouched.edition, nullptr) << "a refused read leaves the snapshot as it was";
}

TEST_F(StateBlock, RestoresOnlyIntoAStartedRunOfItsEdition) {
  std::unique_ptr<RunSnapshot> snapshot = Snapshot();
  HeadlessDemo other(kEdition12, kClock, kFrameTime, {});
  EXPECT_NE(RestoreRunSnapshot(*snapshot, *other.demo).find("edition 1.4 cannot go on in a run "
                                                             "of edition 1.2"),
            std::string::npos);
  VirtualHost host(0, kFrameTime, {});
  // Created without the StartUp call that ResumedRun makes, so the edition matches and only the
  // missing start-up can be the reason.
  std::unique_ptr<Demo> fresh = CreateDemo(kEdition14, host);
  EXPECT_NE(RestoreRunSnapshot(*snapshot, *fresh).find("not been started up"), std::string::npos);
  // The snapshot was taken at frame 120, so a count still at 0 shows that nothing was copied
  // before the refusal.
  EXPECT_EQ(fresh->run.frameCount, 0);
}

TEST_F(StateBlock, ARunThatHasEndedCannotBeSaved) {
  HeadlessDemo ended(kEdition14, kClock, kFrameTime, {{2, OrdinaryKey(kEscCode)}});
  ended.Frames(2);
  ASSERT_EQ(ended.demo->platform.display.mode, DisplayMode::kText);
  // Filled with a pattern, so that a partly written block would show against it.
  std::vector<uint8_t> bytes(RunStateSize(kEdition14), 0xAA);
  EXPECT_NE(SaveRunState(*ended.demo, ended.host.Clock(), bytes).find("ended"), std::string::npos);
  EXPECT_EQ(bytes, std::vector<uint8_t>(RunStateSize(kEdition14), 0xAA)) << "nothing written";
  // Uses the fixture's run, which has not ended, so only the short buffer is left as a reason.
  std::vector<uint8_t> small(100);
  EXPECT_NE(SaveRunState(*run.demo, run.host.Clock(), small).find("takes 97876 bytes"),
            std::string::npos);
}

TEST_F(StateBlock, AStateSavedAtStartUpGoesOnAsTheRunThatWasNeverSaved) {
  HeadlessDemo whole(kEdition14, kClock, kFrameTime, Script());
  whole.Frames(kCut);
  HeadlessDemo atStart(kEdition14, kClock, kFrameTime, {});
  // The whole script goes in unfiltered, since no key had arrived when the block was saved: its
  // clock stands at frame 1, and the keys of that frame are still to come.
  ResumedRun resumed(kEdition14, Save(atStart), Script());
  ASSERT_EQ(resumed.error, "");
  EXPECT_EQ(resumed.clock.frame, 1);
  resumed.Frames(kCut);
  EXPECT_EQ(Save(whole), [&] {
    std::vector<uint8_t> again(RunStateSize(kEdition14));
    EXPECT_EQ(SaveRunState(*resumed.demo, resumed.host.Clock(), again), "");
    return again;
  }());
}

}  // namespace
}  // namespace cascadium
