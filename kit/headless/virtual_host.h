// SPDX-License-Identifier: MIT
// A scripted machine for replayable runs: a clock that advances by a fixed time per frame, keys
// that are typed just before the frame they are listed for polls, and a run of a set length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "shell/host.h"

namespace cascadium {

struct ScriptedKey {
  int64_t frame = 0;
  KeyText key;
};

// Virtual time from start-up to a frame, cut to whole hundredths, as whole days and the
// hundredths past the last of them. A frame count below 2^63 times a frame time of up to a day
// is up to 2^63 days, more than any 64-bit count of hundredths holds, but never more days than
// frames.
struct VirtualElapsed {
  uint64_t days = 0;
  uint32_t hundredths = 0;  // below kHundredthsPerDay

  bool operator==(const VirtualElapsed&) const = default;
};
// The time to `frame` (nothing for frames before the first) at frameTimeNanos, at most a day.
VirtualElapsed ElapsedHundredths(int64_t frame, uint64_t frameTimeNanos);
// later - earlier in hundredths, modulo 2^64.
uint64_t HundredthsBetween(const VirtualElapsed& later, const VirtualElapsed& earlier);

// Where a virtual clock stands: its reading at start-up, the time each frame adds, and the frame
// it has reached. A saved run keeps it, so the restored run's clock goes on from there.
struct VirtualClock {
  uint32_t startHundredths = 0;
  uint64_t frameTimeNanos = 0;
  int64_t frame = 0;

  bool operator==(const VirtualClock&) const = default;
};

inline constexpr int64_t kNoFrameLimit = std::numeric_limits<int64_t>::max();

class VirtualHost : public Host {
 public:
  // frameTime is in nanoseconds; the clock reads start + frame * frameTime, cut to hundredths.
  // The run stops after `frames` frames unless Esc ends it first.
  VirtualHost(uint32_t startHundredths, uint64_t frameTimeNanos, std::vector<ScriptedKey> keys,
              int64_t frames = kNoFrameLimit);

  // Sets the frame the clock and the script stand at: 0 during start-up, and each presented
  // picture moves it on by one. A test sets it to jump the clock.
  void BeginFrame(int64_t frame) { frame_ = frame; }
  VirtualClock Clock() const { return {start_, frameTimeNanos_, frame_}; }

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;
  void PresentFrame(const FrameView& frame) override;
  HostRequest Request() override;

  // What became of the script, in the order typed: keys the queue took, keys it dropped
  // because it was full, and keys whose frame the run has not reached.
  const std::vector<ScriptedKey>& TakenKeys() const { return taken_; }
  const std::vector<ScriptedKey>& DroppedKeys() const { return dropped_; }
  std::vector<ScriptedKey> KeysNotTyped() const;

 private:
  uint32_t start_;
  uint64_t frameTimeNanos_;
  std::vector<ScriptedKey> keys_;  // in the order they are typed
  std::size_t nextKey_ = 0;
  int64_t frames_;
  int64_t frame_ = 0;
  std::vector<ScriptedKey> taken_;
  std::vector<ScriptedKey> dropped_;
};

}  // namespace cascadium
