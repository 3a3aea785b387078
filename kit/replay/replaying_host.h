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
#include <string>

#include "shell/host.h"
#include "kit/replay/replay.h"

namespace cascadium {

class ReplayingHost final : public Host {
 public:
  explicit ReplayingHost(const Replay& replay) : replay_(replay) {}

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

  const Replay& replay_;
  bool started_ = false;    // start-up's picture has been presented
  int64_t presented_ = 0;   // the last frame presented; the next to run is the one after
  size_t run_ = 0;          // the clock run being read
  uint64_t readInRun_ = 0;  // readings taken from it
  uint64_t readings_ = 0;
  size_t nextKey_ = 0;
  std::string divergence_;
  int64_t divergenceFrame_ = 0;
};

}  // namespace cascadium
