// SPDX-License-Identifier: MIT
#include "kit/replay/recording_host.h"

#include "kit/replay/run_digests.h"

namespace cascadium {

uint32_t RecordingHost::ReadTimeOfDay() {
  const uint32_t hundredths = inner_.ReadTimeOfDay();
  writer_.ClockRead(hundredths);
  return hundredths;
}

void RecordingHost::CollectKeys(KeyQueue& queue) {
  // Collecting only adds behind the waiting keys, so what entered is what lies past them.
  const int waiting = queue.count;
  inner_.CollectKeys(queue);
  for (int i = waiting; i < queue.count; ++i) {
    writer_.KeyEntered(presented_ + 1, queue.keys[(queue.head + i) % KeyQueue::kCapacity]);
  }
}

void RecordingHost::PresentFrame(const FrameView& frame) {
  presented_ = frame.frame;
  if (frame.frame > 0 && frame.frame % kFramesPerCheck == 0) {
    writer_.Checked(CheckOf(frame.frame, frame.flowBuffer, frame.particles));
  }
  inner_.PresentFrame(frame);
}

void RecordingHost::Finish(const Demo& demo, bool endedByEsc) {
  writer_.Ended(EndOfDemo(demo, endedByEsc));
}

}  // namespace cascadium
