// SPDX-License-Identifier: MIT
// A run's whole state as a versioned block of bytes, so a run can be saved between two frames and
// go on later, in this process or another: the rewind and run-ahead of a frontend, or the capture
// tool's --save-state and --load-state.
//
// The block holds what varies between two runs of one edition, and no pointer: the run state
// and the meter, the random source, the type-ahead queue, every particle record, the flow
// buffer, the shimmer table (the one table the random source fills), the display (screen,
// palette and its port registers, drawing and text state, the text screen) and the virtual
// clock. The tables start-up computes alike for every run, the kernel image and the segment map
// are rebuilt by starting the target up the usual way, and the restore then overwrites the rest.
//
// Layout, every number little-endian: a header (magic "CASCSTAT", format version, edition name
// in 8 bytes, the block's length), the sections in the order of RunStateSections, and the CRC-32
// of everything before it. A block's size depends only on its edition (RunStateSize).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition_profile.h"
#include "kit/headless/virtual_host.h"
#include "shell/demo.h"

namespace cascadium {

inline constexpr uint32_t kRunStateVersion = 1;
inline constexpr std::string_view kRunStateMagic = "CASCSTAT";

// Everything a block holds, as plain values.
struct RunSnapshot {
  const EditionProfile* edition = nullptr;
  VirtualClock clock;
  RunState run;
  FrameRateMeter meter;
  RandomSource random;
  KeyQueue keys;
  ParticleSet particles;
  FlowBuffer flow;
  std::array<int16_t, 1001> shimmer{};
  Display display;  // its port trace is never kept
};

// One part of the block, for a reader of the format (and the tests that damage each part).
struct RunStateSection {
  std::string_view name;
  std::size_t offset;
  std::size_t size;
};
// header, run, meter, clock, random, keys, particles, flow, shimmer, display, checksum.
std::vector<RunStateSection> RunStateSections(const EditionProfile& edition);
// The size of every block of that edition: a frontend may ask it before any run exists.
std::size_t RunStateSize(const EditionProfile& edition);

// The state of a started demo between frames, with the clock its host stands at.
std::unique_ptr<RunSnapshot> TakeRunSnapshot(const Demo& demo, const VirtualClock& clock);
// Empty when every value is one a run can hold and go on from; otherwise what is wrong.
std::string CheckRunSnapshot(const RunSnapshot& snapshot);

// Encodes a snapshot into exactly RunStateSize(*snapshot.edition) bytes. Only a snapshot that
// CheckRunSnapshot accepts reads back as itself: a value too wide for its field is cut.
void WriteRunState(const RunSnapshot& snapshot, std::span<uint8_t> block);
std::vector<uint8_t> WriteRunState(const RunSnapshot& snapshot);
// Decodes and checks a block: empty on success, else one line naming why it is refused, and
// `snapshot` untouched. With `expected` set, a block of another edition is refused.
std::string ReadRunState(std::span<const uint8_t> block, const EditionProfile* expected,
                         RunSnapshot& snapshot);

// Overwrites the varying state of `target`, which must have been started up with the snapshot's
// edition; empty on success, else why, and the target unchanged.
std::string RestoreRunSnapshot(const RunSnapshot& snapshot, Demo& target);

// A frontend's two calls. SaveRunState fills `block` (RunStateSize bytes) unless the demo is
// in no state to go on from (its run has ended); LoadRunState reads a block of the target's
// edition into the started target and gives the clock to go on with. Both leave everything as
// it was when they refuse.
std::string SaveRunState(const Demo& demo, const VirtualClock& clock, std::span<uint8_t> block);
std::string LoadRunState(std::span<const uint8_t> block, Demo& target, VirtualClock& clock);

}  // namespace cascadium
