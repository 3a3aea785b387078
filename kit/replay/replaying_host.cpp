// SPDX-License-Identifier: MIT
#include "kit/replay/replaying_host.h"

#include <cstdio>

#include "kit/replay/run_digests.h"

namespace cascadium {
namespace {

// Plays a recorded run back to the program: clock readings and keys come from the source, and each
// presented frame is held against the recorded checks and end where one is due. Frames drive it:
// presented_ is the last one shown, so keys and clock faults belong to the one after. The first
// difference found is kept, and Request then asks for a stop.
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
  // A run of no readings is never recorded; the first run starts as one all read.
  while (!clockOver_ && readInRun_ == run_.count) {
    const ClockRun* next = source_.NextClockRun();
    if (next == nullptr) {
      clockOver_ = true;
    } else {
      // Copied, because the source's run is valid only until its next one is asked for, while this
      // one serves run_.count calls.
      run_ = *next;
      readInRun_ = 0;
    }
  }
  if (clockOver_) {
    Diverge(started_ ? presented_ + 1 : 0, "the clock is read more often than the " +
                                               std::to_string(readings_) + " times recorded");
    // readings_ is not raised here, so it stays at the number of recorded readings handed out.
    return run_.hundredths;  // the last reading; 0 for a recording of none
  }
  ++readInRun_;
  ++readings_;
  return run_.hundredths;
}

void ReplayingHost::CollectKeys(KeyQueue& queue) {
  const int64_t frame = presented_ + 1;
  for (;;) {
    if (!keyWaiting_) {
      const RecordedKey* next = source_.NextKey();
      if (next == nullptr) break;
      // The source gives a key only once, so one that is not yet due is held here between calls.
      nextKey_ = *next;
      keyWaiting_ = true;
    }
    // With presented_ at 10, a key of frame 12 waits through this call and enters on the next,
    // when frame is 12 after frame 11 is shown.
    if (nextKey_.frame > frame) break;
    keyWaiting_ = false;
    if (!TypeKey(queue, nextKey_.key)) {
      char name[kMaxKeyNameLength];
      Diverge(frame, "the type-ahead queue is full, where key " +
                         std::string(name, WriteKeyName(nextKey_.key, name)) +
                         " entered it in the recording");
    }
  }
}

void ReplayingHost::PresentFrame(const FrameView& frame) {
  started_ = true;
  presented_ = frame.frame;
  // Frame 0 has no check, though 0 divides evenly. The check comes before the end, so if both fail
  // on one frame the check's message is the one kept.
  if (frame.frame > 0 && frame.frame % kFramesPerCheck == 0) HoldAgainstCheck(frame);
  if (frame.escRead || frame.frame == source_.End().frames) HoldAgainstEnd(frame);
}

HostRequest ReplayingHost::Request() {
  // Asked first, so a run that differs on its last frame stops rather than leaves.
  if (!divergence_.empty()) return HostRequest::kStop;
  return presented_ < source_.End().frames ? HostRequest::kGoOn : HostRequest::kLeave;
}

void ReplayingHost::HoldAgainstCheck(const FrameView& frame) {
  // Frames are presented in turn, so the checks are met in turn; a recording holds one for
  // every thousandth frame up to its end, beyond which no frame runs.
  const ReplayCheck* next = source_.NextCheck();
  if (next == nullptr) return;
  const ReplayCheck& recorded = *next;
  const ReplayCheck now = CheckOf(frame.frame, frame.flowBuffer, frame.particles);
  if (now.flowCrc != recorded.flowCrc) {
    Diverge(frame.frame, Differs("flow buffer CRC", Hex(now.flowCrc), Hex(recorded.flowCrc)));
  } else if (now.particlesCrc != recorded.particlesCrc) {
    Diverge(frame.frame,
            Differs("particle records CRC", Hex(now.particlesCrc), Hex(recorded.particlesCrc)));
  }
}

void ReplayingHost::HoldAgainstEnd(const FrameView& frame) {
  const ReplayEnd& recorded = source_.End();
  // An early Esc returns at once: the recorded digests are of a later frame and cannot be compared
  // with this one.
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
  const uint64_t recordedReadings = source_.Readings();
  // Too many readings are caught in ReadTimeOfDay; this finds too few. With 500 recorded and 498
  // read, it reports 2 left over.
  if (recordedReadings > readings_) {
    Diverge(frame.frame, std::to_string(recordedReadings - readings_) +
                             " clock readings recorded after the run's last");
  }
}

void ReplayingHost::Diverge(int64_t frame, std::string what) {
  // The text doubles as the flag that a difference was found, so `what` must not be empty.
  if (!divergence_.empty()) return;
  divergence_ = std::move(what);
  divergenceFrame_ = frame;
}

}  // namespace cascadium
