// Plays a recorded run back to the core: the clock gives the recorded readings in turn and
// each key enters the queue in the frame it entered it in the recording. Where the core's
// requests leave the recording (it reads the clock more often, or a key finds the queue full
// that found room before), the host notes the first such place and plays on as best it can;
// the replay stops there with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/host.h"
#include "hosts/replay/replay.h"

namespace cascadium {

class ReplayingHost : public HostServices {
 public:
  explicit ReplayingHost(const Replay& replay) : replay_(replay) {}

  // The frame about to run (0 during start-up).
  void BeginFrame(int64_t frame) { frame_ = frame; }

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;

  // Where the core first asked for what the recording does not hold; empty while it has not.
  const std::string& Divergence() const { return divergence_; }
  int64_t DivergenceFrame() const { return divergenceFrame_; }
  // Once the run is over: what the recording holds that the run never took, or empty.
  std::string Unused() const;

 private:
  void Diverge(std::string what);

  const Replay& replay_;
  int64_t frame_ = 0;
  size_t run_ = 0;          // the clock run being read
  uint64_t readInRun_ = 0;  // readings taken from it
  uint64_t readings_ = 0;
  size_t nextKey_ = 0;
  std::string divergence_;
  int64_t divergenceFrame_ = 0;
};

}  // namespace cascadium
