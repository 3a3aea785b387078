// SPDX-License-Identifier: MIT
// Long runs: every edition for two million frames under a storm of keys, then Esc. Memory must
// stay flat after start-up, the flow buffer's border rows as start-up left them, every particle
// inside the field, the count within its limits and the meter updating, in every frame of the
// run.
//
// A program of its own (label "soak"), kept out of the sanitized runs; each edition is a test of
// its own, so the four can run side by side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

#include "editions/edition_profile.h"
#include "flow/flow_buffer.h"
#include "kit/headless/virtual_host.h"
#include "shell/demo.h"
#include "shell/run_demo.h"

namespace cascadium {
namespace {

constexpr int64_t kSoakFrames = 2'000'000;
// Resident memory may move by a few pages; anything that grows with the run is many times this.
constexpr int64_t kMemorySlackKiB = 64;
// The first frame runs code start-up did not (the particle pass, the kernel, the window copy),
// and the pages it brings in count as resident; this bounds them generously.
constexpr int64_t kFirstFramePagesKiB = 512;
// A fiftieth of a second a frame: the meter counts 51 frames a second, and 50 once in a while
// where the single-precision clock rounds an interval to just over a second.
constexpr int64_t kMinRate = 50;
constexpr int64_t kMaxRate = 51;

struct Memory {
  int64_t residentKiB = -1;  // VmRSS
  int64_t peakKiB = -1;      // VmHWM
};

Memory ReadMemory() {
  Memory memory;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    long long kib = 0;
    if (std::sscanf(line.c_str(), "VmRSS: %lld kB", &kib) == 1) memory.residentKiB = kib;
    if (std::sscanf(line.c_str(), "VmHWM: %lld kB", &kib) == 1) memory.peakKiB = kib;
  }
  return memory;
}

// The storm: in about one frame in sixteen a key, and now and then a burst of twenty that
// overflows the fifteen-key queue. + and - are equally likely, so the count wanders over its
// whole range and keeps hitting both limits. Raw mt19937 values, so the storm is the same with
// any standard library.
class KeyStorm {
 public:
  explicit KeyStorm(uint32_t seed) : random_(seed) {}

  // Types this frame's keys; returns how many the full queue dropped.
  int TypeFor(KeyQueue& queue) {
    uint32_t roll = random_();
    int keys = roll % 2048 == 0 ? 20 : roll % 16 == 0 ? 1 : 0;
    int dropped = 0;
    for (int i = 0; i < keys; ++i) dropped += TypeKey(queue, NextKey()) ? 0 : 1;
    return dropped;
  }

 private:
  KeyText NextKey() {
    static constexpr uint8_t kExtended[] = {kExtendedUp, kExtendedDown, kExtendedLeft,
                                            kExtendedRight, kExtendedF1, 27, 43, 45, 9, 32};
    uint32_t pick = random_() % 100;
    uint32_t detail = random_();
    if (pick < 30) return OrdinaryKey(kPlusCode);
    if (pick < 60) return OrdinaryKey(kMinusCode);
    if (pick < 65) return OrdinaryKey(kTabCode);
    if (pick < 70) return OrdinaryKey(kSpaceCode);
    if (pick < 85) {
      auto letter = static_cast<uint8_t>(detail % 26);
      return OrdinaryKey(static_cast<uint8_t>((detail & 32 ? 'a' : 'A') + letter));
    }
    // Extended keys, some with the second code of a command key's character.
    return ExtendedKey(kExtended[detail % std::size(kExtended)]);
  }

  std::mt19937 random_;
};

struct SoakCase {
  const EditionProfile* profile;
  uint32_t seed;
};
void PrintTo(const SoakCase& c, std::ostream* os) { *os << c.profile->name; }

// Collects what went wrong without a gtest assertion per frame; the first few are shown.
struct Faults {
  int64_t count = 0;
  std::ostringstream first;
  void Add(int64_t frame, const std::string& what) {
    if (count++ < 10) first << "frame " << frame << ": " << what << "\n";
  }
};

bool OnlyStartColour(const FlowBuffer& flow, int row, int fromColumn) {
  for (int column = fromColumn; column < kFlowColumns; ++column) {
    if (FlowPixel(flow, column, row) != kFlowStartColour) return false;
  }
  return true;
}

// What must hold between any two frames.
void CheckRunState(const Demo& demo, int64_t frame, Faults& faults) {
  const EditionProfile& profile = *demo.profile;
  const RunState& run = demo.run;
  if (run.activeCount < 50 || run.activeCount > profile.particleCapacity ||
      run.activeCount % 50 != 0) {
    faults.Add(frame, "activeCount " + std::to_string(run.activeCount));
  }
  if (run.showOverlay != 0 && run.showOverlay != -1) faults.Add(frame, "showOverlay not a flag");
  if (run.smoothDeposit != 0 && (run.smoothDeposit != -1 || !profile.hasSmoothDeposit)) {
    faults.Add(frame, "smoothDeposit " + std::to_string(run.smoothDeposit));
  }
  const FlowBuffer& flow = demo.flow;
  if (flow.bytes[0] != 0x40 || flow.bytes[1] != 0x02 || flow.bytes[2] != 152 ||
      flow.bytes[3] != 0) {
    faults.Add(frame, "the buffer's header changed");
  }
  // A smooth deposit from column 71 of row 149 reaches column 0 of row 151; nothing else ever
  // writes a border row.
  int firstChecked = profile.hasSmoothDeposit ? 1 : 0;
  if (!OnlyStartColour(flow, 0, 0)) faults.Add(frame, "border row 0 changed");
  if (!OnlyStartColour(flow, kFlowRows - 1, firstChecked)) faults.Add(frame, "row 151 changed");
}

// Where a particle about to be deposited may stand.
bool ReadyToDeposit(const Particle& p, const EditionProfile& profile) {
  return p.x >= 0 && p.x < 70 && p.y >= 0 && p.y <= profile.bottomLimit;
}

// Where a particle may stand after it moved (and was put back at the spout if it had left).
bool MovedInside(const Particle& p, const EditionProfile& profile) {
  bool inside = profile.escapeTest == Escape::kLeftOfTwo ? p.x >= 2 : p.x <= 69;
  return inside && p.y <= profile.bottomLimit && ReadyToDeposit(p, profile);
}

std::string Describe(int index, const Particle& p) {
  std::ostringstream text;
  text << "particle " << index << " at (" << p.x << ", " << p.y << ")";
  return text.str();
}

// The run's host: the scripted clock, the storm typed as the frame polls, the checks on every
// presented frame, and a stop after the last one.
class SoakHost final : public Host {
 public:
  SoakHost(uint32_t seed, int64_t frames) : clock_(8'280'000, 20'000'000, {}), storm_(seed),
                                            frames_(frames) {}
  // The demo the checks look at, once it exists.
  void Watch(const Demo& demo) { demo_ = &demo; }

  uint32_t ReadTimeOfDay() override { return clock_.ReadTimeOfDay(); }
  void CollectKeys(KeyQueue& queue) override { keysDropped += storm_.TypeFor(queue); }

  void PresentFrame(const FrameView& frame) override {
    clock_.PresentFrame(frame);
    const Demo& demo = *demo_;
    const EditionProfile& profile = *demo.profile;
    const int64_t n = frame.frame;
    if (n == 0) {
      afterStartUp = ReadMemory();
      for (int i = 1; i <= profile.particleCapacity; ++i) {
        const Particle& p = frame.particles[i - 1];
        if (!ReadyToDeposit(p, profile)) faults.Add(0, Describe(i, p) + " after seeding");
      }
    } else {
      CheckRunState(demo, n, faults);
      const FrameRateMeter& meter = demo.meter;
      if (n > kMaxRate && (meter.framesPerSecond < kMinRate || meter.framesPerSecond > kMaxRate ||
                           demo.run.frameCount - meter.lastFrameMark > kMaxRate)) {
        faults.Add(n, "the meter shows " + std::to_string(meter.framesPerSecond) +
                          ", last updated in frame " + std::to_string(meter.lastFrameMark));
      }
      // The frame moved the particles up to the count it began with; a key it read changes the
      // count for the next one.
      for (int i = 1; i <= bound_; ++i) {
        const Particle& p = frame.particles[i - 1];
        if (!MovedInside(p, profile)) faults.Add(n, Describe(i, p));
      }
      framesAtTheCeiling += demo.run.activeCount == profile.particleCapacity;
      framesAtTheFloor += demo.run.activeCount == 50;
      if (n == 1) atStart = ReadMemory();
    }
    bound_ = demo.run.activeCount;
    presented_ = n;
  }

  HostRequest Request() override {
    return presented_ == frames_ ? HostRequest::kStop : HostRequest::kGoOn;
  }

  Faults faults;
  Memory afterStartUp;
  Memory atStart;
  int64_t framesAtTheCeiling = 0;
  int64_t framesAtTheFloor = 0;
  int64_t keysDropped = 0;

 private:
  VirtualHost clock_;
  KeyStorm storm_;
  int64_t frames_;
  const Demo* demo_ = nullptr;
  int bound_ = 0;
  int64_t presented_ = 0;
};

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, TwoMillionFramesOfKeysThenEsc) {
  const EditionProfile& profile = *GetParam().profile;
  // 23:00, a fiftieth of a second a frame: the run crosses midnight ten times over.
  SoakHost host(GetParam().seed, kSoakFrames);
  std::unique_ptr<Demo> demo = CreateDemo(profile, host);
  ASSERT_NE(demo, nullptr);
  host.Watch(*demo);
  // Only the host stops it: the storm types no Esc.
  EXPECT_EQ(RunDemo(*demo), RunEnd::kStop);
  const Memory atEnd = ReadMemory();
  ASSERT_GT(host.afterStartUp.residentKiB, 0);

  EXPECT_EQ(host.faults.count, 0) << host.faults.first.str();
  EXPECT_EQ(demo->run.frameCount, kSoakFrames);
  // The storm did drive the count to both ends and overflowed the queue.
  EXPECT_GT(host.framesAtTheCeiling, 0);
  EXPECT_GT(host.framesAtTheFloor, 0);
  EXPECT_GT(host.keysDropped, 0);
  EXPECT_LE(host.atStart.peakKiB, host.afterStartUp.peakKiB + kFirstFramePagesKiB);
  EXPECT_LE(atEnd.residentKiB, host.atStart.residentKiB + kMemorySlackKiB);
  EXPECT_LE(atEnd.peakKiB, host.atStart.peakKiB + kMemorySlackKiB);

  // Esc ends the loop in the frame that reads it, even behind a queue of other keys.
  while (TakeKey(demo->platform.keys).length != 0) {
  }
  TypeKey(demo->platform.keys, OrdinaryKey(kPlusCode));
  TypeKey(demo->platform.keys, OrdinaryKey(kEscCode));
  EXPECT_EQ(StepDemo(*demo), RunEnd::kRunning);
  EXPECT_EQ(StepDemo(*demo), RunEnd::kEsc);

  const Memory& a = host.afterStartUp;
  const Memory& b = host.atStart;
  std::printf("soak %s: %lld frames; peak (resident) after start-up %lld (%lld) kB, after the "
              "first frame %lld (%lld) kB, at the end %lld (%lld) kB; %lld frames at %d "
              "particles, %lld at 50, %lld keys dropped\n",
              std::string(profile.name).c_str(), static_cast<long long>(kSoakFrames),
              static_cast<long long>(a.peakKiB), static_cast<long long>(a.residentKiB),
              static_cast<long long>(b.peakKiB), static_cast<long long>(b.residentKiB),
              static_cast<long long>(atEnd.peakKiB), static_cast<long long>(atEnd.residentKiB),
              static_cast<long long>(host.framesAtTheCeiling), profile.particleCapacity,
              static_cast<long long>(host.framesAtTheFloor),
              static_cast<long long>(host.keysDropped));
}

INSTANTIATE_TEST_SUITE_P(Editions, Soak,
                         ::testing::Values(SoakCase{&kEdition14, 14}, SoakCase{&kEdition13, 13},
                                           SoakCase{&kEdition12, 12},
                                           SoakCase{&kEditionEarly, 1}),
                         [](const auto& info) {
                           std::string name(info.param.profile->name);
                           return name == "early" ? name : "Edition" + name.replace(1, 1, "_");
                         });

}  // namespace
}  // namespace cascadium
