// SPDX-License-Identifier: MIT
// A whole headless frame: particles, kernel, window copy, meter, key poll; and the copy alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "bench/chain_bound.h"
#include "bench/headless_run.h"
#include "bench/registry.h"
#include "kit/replay/recording_host.h"
#include "shell/run_demo.h"

namespace cascadium::bench {
namespace {

void Frame(benchmark::State& state, int count, double chainSeconds) {
  HeadlessDemo run(kEdition14);
  run.demo->run.activeCount = static_cast<int16_t>(count);
  run.Frames(kWarmFrames);
  TimedLoop(state, chainSeconds, [&] {
    run.Frame();
    benchmark::ClobberMemory();
  });
}

// The frame's copy of the flow buffer into the window, alone: with the two passes, what the
// frame spends most of its time on.
void WindowCopy(benchmark::State& state, double chainSeconds) {
  HeadlessDemo run(kEdition14);
  run.Frames(kWarmFrames);
  Demo& demo = *run.demo;
  const Point corner{static_cast<int16_t>(demo.profile->windowLeft + 1), kWindowTop};
  TimedLoop(state, chainSeconds, [&] {
    CopyImageBlock(demo.platform.display, corner, demo.flow.bytes);
    benchmark::ClobberMemory();
  });
}

// Takes the text and forgets it: what is measured is the recording, not the disk.
class DiscardingSink final : public ReplaySink {
 public:
  bool Take(std::string_view) override { return true; }
};

// A frame as the window runs it, with and without --record: a clock that moves on a hundredth
// every 500 frames, as at the window's rate of about 50000 frames a second.
void FrameRecording(benchmark::State& state, int count, bool recorded, double chainSeconds) {
  VirtualHost script(kStartClock, 20'000, {});
  DiscardingSink sink;
  auto writer = std::make_unique<ReplayWriter>(sink, kEdition14);
  RecordingHost recording(script, *writer);
  Host& host = recorded ? static_cast<Host&>(recording) : static_cast<Host&>(script);
  std::unique_ptr<Demo> demo = CreateDemo(kEdition14, host);
  StartDemo(*demo);
  demo->run.activeCount = static_cast<int16_t>(count);
  for (int i = 0; i < kWarmFrames; ++i) StepDemo(*demo);
  TimedLoop(state, chainSeconds, [&] {
    StepDemo(*demo);
    benchmark::ClobberMemory();
  });
}

}  // namespace

void RegisterFrameBenchmarks(double chainSeconds) {
  for (int count : {500, 1000}) {
    benchmark::RegisterBenchmark(("BM_Frame/" + std::to_string(count)).c_str(), Frame, count,
                                 chainSeconds);
  }
  benchmark::RegisterBenchmark("BM_WindowCopy", WindowCopy, chainSeconds);
  for (bool recorded : {false, true}) {
    benchmark::RegisterBenchmark(recorded ? "BM_FrameRecording/500/recorded"
                                          : "BM_FrameRecording/500/unrecorded",
                                 FrameRecording, 500, recorded, chainSeconds);
  }
}

}  // namespace cascadium::bench
