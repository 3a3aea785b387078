// SPDX-License-Identifier: MIT
// Records a run as it goes: a host that wraps the real one (a window, a scripted run) and
// writes down every clock reading and every key as it enters the type-ahead queue, and the
// check every thousand frames. A key the full queue dropped is not written: the core never
// saw it.
#pragma once

#include <cstdint>

#include "shell/host.h"
#include "kit/replay/replay_writer.h"
#include "shell/demo.h"

namespace cascadium {

class RecordingHost final : public Host {
 public:
  RecordingHost(Host& inner, ReplayWriter& writer) : inner_(inner), writer_(writer) {}

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;
  void PresentFrame(const FrameView& frame) override;
  HostRequest Request() override { return inner_.Request(); }

  // Once the run is over, however it ended: the end line, from the demo as its last frame
  // left it (the exit screen changes nothing that line holds).
  void Finish(const Demo& demo, bool endedByEsc);

 private:
  Host& inner_;
  ReplayWriter& writer_;
  int64_t presented_ = 0;  // the last frame presented; the keys collected next are the next's
};

}  // namespace cascadium
