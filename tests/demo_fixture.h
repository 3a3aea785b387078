// A headless demo on a scripted clock and keyboard, started up and ready for its first frame.
#pragma once

#include <memory>
#include <vector>

#include "hosts/headless/virtual_host.h"
#include "shell/demo.h"

namespace cascadium {

class HeadlessDemo {
 public:
  explicit HeadlessDemo(const EditionProfile& profile = kEdition14, uint32_t clock = 3600000,
                        uint64_t frameTimeNanos = 20'000'000, std::vector<ScriptedKey> keys = {})
      : host(clock, frameTimeNanos, std::move(keys)), demo(CreateDemo(profile, host)) {
    host.BeginFrame(0);
    StartUp(*demo);
  }
  // Runs one frame as the capture tool does; false once Esc was read.
  bool Frame() {
    host.BeginFrame(demo->run.frameCount + 1);
    return RunFrame(*demo);
  }
  void Type(KeyText key) { TypeKey(demo->platform.keys, key); }
  uint8_t Pixel(int x, int y) const { return demo->platform.display.pixels[y * 320 + x]; }

  VirtualHost host;
  std::unique_ptr<Demo> demo;
};

}  // namespace cascadium
