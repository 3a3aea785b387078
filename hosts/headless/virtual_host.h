// A scripted machine for replayable runs: a clock that advances by a fixed time per frame, keys
// that are typed just before the frame they are listed for polls, and a run of a set length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "hosts/host.h"

namespace cascadium {

struct ScriptedKey {
  int64_t frame = 0;
  KeyText key;
};

// Whole hundredths of virtual time from start-up to `frame` (0 for frames before the first),
// kept wide so that no frame count or frame time the tool accepts can overflow it.
__extension__ typedef unsigned __int128 VirtualHundredths;
VirtualHundredths ElapsedHundredths(int64_t frame, uint64_t frameTimeNanos);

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
