#include "kit/replay/replaying_host.h"

#include <cstdio>

#include "kit/replay/run_digests.h"

namespace cascadium {
namespace {

std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string Differs(const char* what, const std::string& now, const std::string& recorded) {
  return std::string(what) + " " + now + ", recorded " + recorded;
}

}  // namespace

uint32_t ReplayingHost::ReadTimeOfDay() {
  const std::vector<ClockRun>& clock = replay_.clock;
  while (run_ < clock.size() && readInRun_ == clock[run_].count) {
    ++run_;
    readInRun_ = 0;
  }
  if (run_ == clock.size()) {
    Diverge(started_ ? presented_ + 1 : 0, "the clock is read more often than the " +
                                               std::to_string(readings_) + " times recorded");
    return clock.empty() ? 0 : clock.back().hundredths;
  }
  ++readInRun_;
  ++readings_;
  return clock[run_].hundredths;
}

void ReplayingHost::CollectKeys(KeyQueue& queue) {
  const std::vector<RecordedKey>& keys = replay_.keys;
  const int64_t frame = presented_ + 1;
  for (; nextKey_ < keys.size() && keys[nextKey_].frame <= frame; ++nextKey_) {
    if (!TypeKey(queue, keys[nextKey_].key)) {
      char name[kMaxKeyNameLength];
      Diverge(frame, "the type-ahead queue is full, where key " +
                         std::string(name, WriteKeyName(keys[nextKey_].key, name)) +
                         " entered it in the recording");
    }
  }
}

void ReplayingHost::PresentFrame(const FrameView& frame) {
  started_ = true;
  presented_ = frame.frame;
  if (frame.frame > 0 && frame.frame % kFramesPerCheck == 0) HoldAgainstCheck(frame);
  if (frame.escRead || frame.frame == replay_.end.frames) HoldAgainstEnd(frame);
}

HostRequest ReplayingHost::Request() {
  if (!divergence_.empty()) return HostRequest::kStop;
  return presented_ < replay_.end.frames ? HostRequest::kGoOn : HostRequest::kLeave;
}

void ReplayingHost::HoldAgainstCheck(const FrameView& frame) {
  const ReplayCheck& recorded =
      replay_.checks[static_cast<size_t>(frame.frame / kFramesPerCheck) - 1];
  const ReplayCheck now = CheckOf(frame.frame, frame.flowBuffer, frame.particles);
  if (now.flowCrc != recorded.flowCrc) {
    Diverge(frame.frame, Differs("flow buffer CRC", Hex(now.flowCrc), Hex(recorded.flowCrc)));
  } else if (now.particlesCrc != recorded.particlesCrc) {
    Diverge(frame.frame,
            Differs("particle records CRC", Hex(now.particlesCrc), Hex(recorded.particlesCrc)));
  }
}

void ReplayingHost::HoldAgainstEnd(const FrameView& frame) {
  const ReplayEnd& recorded = replay_.end;
  if (frame.frame < recorded.frames) {
    Diverge(frame.frame,
            "Esc read, where the recording runs to frame " + std::to_string(recorded.frames));
    return;
  }
  if (frame.escRead != recorded.endedByEsc) {
    Diverge(frame.frame, frame.escRead ? "Esc read, where the recording ends without it"
                                       : "no Esc read, where the recording ends by it");
    return;
  }
  const ReplayEnd now =
      EndOf(frame.frame, frame.escRead, frame.flowBuffer, frame.particles, frame.display.pixels);
  if (now.flow != recorded.flow) {
    Diverge(frame.frame,
            Differs("flow buffer sha256", DigestHex(now.flow), DigestHex(recorded.flow)));
  } else if (now.particles != recorded.particles) {
    Diverge(frame.frame, Differs("particle records sha256", DigestHex(now.particles),
                                 DigestHex(recorded.particles)));
  } else if (now.screen != recorded.screen) {
    Diverge(frame.frame,
            Differs("screen sha256", DigestHex(now.screen), DigestHex(recorded.screen)));
  }
  uint64_t recordedReadings = 0;
  for (const ClockRun& run : replay_.clock) recordedReadings += run.count;
  if (recordedReadings > readings_) {
    Diverge(frame.frame, std::to_string(recordedReadings - readings_) +
                             " clock readings recorded after the run's last");
  }
}

void ReplayingHost::Diverge(int64_t frame, std::string what) {
  if (!divergence_.empty()) return;
  divergence_ = std::move(what);
  divergenceFrame_ = frame;
}

}  // namespace cascadium
