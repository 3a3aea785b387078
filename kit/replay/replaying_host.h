// SPDX-License-Identifier: MIT
// Plays a recorded run back to the core: the clock gives the recorded readings in turn, each
// key enters the queue in the frame it entered it in the recording, and each presented frame
// is held against the recording's checks and end. At the first place the run leaves the
// recording the host notes where and how, and stops the run after that frame.
//
// A recorded run that did not end by Esc was ended by its host (a window closed, a signal) and
// showed the exit screen, so the replay ends at its last frame the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/host.h"
#include "kit/replay/replay.h"
#include "kit/replay/replay_source.h"

namespace cascadium {

class ReplayingHost final : public Host {
 public:
  explicit ReplayingHost(const Replay& replay)
      : whole_(std::make_unique<ReplayInMemory>(replay)), source_(*whole_) {}
  // Takes the recording from `source` as the run goes.
  explicit ReplayingHost(ReplaySource& source) : source_(source) {}

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;
  void PresentFrame(const FrameView& frame) override;
  HostRequest Request() override;

  // Where the run first left the recording and how ("flow buffer CRC 1a2b3c4d, recorded
  // 5e6f7a8b"); empty while it has not.
  const std::string& Divergence() const { return divergence_; }
  int64_t DivergenceFrame() const { return divergenceFrame_; }

 private:
  void Diverge(int64_t frame, std::string what);
  void HoldAgainstCheck(const FrameView& frame);
  void HoldAgainstEnd(const FrameView& frame);

  std::unique_ptr<ReplayInMemory> whole_;
  ReplaySource& source_;
  bool started_ = false;    // start-up's picture has been presented
  int64_t presented_ = 0;   // the last frame presented; the next to run is the one after
  ClockRun run_;            // the clock run being read, or the last one
  bool clockOver_ = false;  // every run has been read
  uint64_t readInRun_ = 0;  // readings taken from it
  uint64_t readings_ = 0;
  RecordedKey nextKey_;     // the next key to type, when keyWaiting_
  bool keyWaiting_ = false;
  std::string divergence_;
  int64_t divergenceFrame_ = 0;
};

}  // namespace cascadium
