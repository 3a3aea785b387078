// A demo run headless on a scripted clock, as the capture tool runs it, so the benchmarks work
// on the buffers and particles a real run produces rather than on noise.
#pragma once

#include <memory>

#include "hosts/headless/virtual_host.h"
#include "shell/demo.h"

namespace cascadium::bench {

inline constexpr uint32_t kStartClock = 3'600'000;    // 10:00:00, in hundredths
inline constexpr uint64_t kFrameNanos = 20'000'000;  // 0.02 s a frame

class HeadlessRun {
 public:
  explicit HeadlessRun(const EditionProfile& profile)
      : host_(kStartClock, kFrameNanos, {}), demo_(CreateDemo(profile, host_)) {
    host_.BeginFrame(0);
    StartUp(*demo_);
  }
  bool Frame() {
    host_.BeginFrame(demo_->run.frameCount + 1);
    return RunFrame(*demo_);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  Demo& demo() { return *demo_; }

 private:
  VirtualHost host_;
  std::unique_ptr<Demo> demo_;
};

// The flow buffer after this many frames, with the edition's tables: well into the cascade.
inline constexpr int kWarmFrames = 300;

}  // namespace cascadium::bench
