// SPDX-License-Identifier: MIT
// What a player takes from a recorded run, in the order a run asks for it: the clock runs one
// after another, the keys one after another, the checks one after another, and, known before
// the first frame, the end and the number of clock readings. A recording held whole in memory
// gives it from its lists; a file read as a stream (replay_stream.h) from the file as it goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/replay/replay.h"

namespace cascadium {

class ReplaySource {
 public:
  virtual ~ReplaySource() = default;
  virtual const EditionProfile* Edition() const = 0;
  virtual const ReplayEnd& End() const = 0;
  virtual uint64_t Readings() const = 0;
  // The next clock run, key or check, or nullptr after the last; each stays valid until the
  // next call for one of its kind.
  virtual const ClockRun* NextClockRun() = 0;
  virtual const RecordedKey* NextKey() = 0;
  virtual const ReplayCheck* NextCheck() = 0;
};

// A recording read whole.
class ReplayInMemory final : public ReplaySource {
 public:
  explicit ReplayInMemory(const Replay& replay) : replay_(replay) {
    for (const ClockRun& run : replay.clock) readings_ += run.count;
  }
  const EditionProfile* Edition() const override { return replay_.edition; }
  const ReplayEnd& End() const override { return replay_.end; }
  uint64_t Readings() const override { return readings_; }
  const ClockRun* NextClockRun() override {
    return run_ < replay_.clock.size() ? &replay_.clock[run_++] : nullptr;
  }
  const RecordedKey* NextKey() override {
    return key_ < replay_.keys.size() ? &replay_.keys[key_++] : nullptr;
  }
  const ReplayCheck* NextCheck() override {
    return check_ < replay_.checks.size() ? &replay_.checks[check_++] : nullptr;
  }

 private:
  const Replay& replay_;
  uint64_t readings_ = 0;
  size_t run_ = 0;
  size_t key_ = 0;
  size_t check_ = 0;
};

}  // namespace cascadium
