// SPDX-License-Identifier: MIT
// A demo on the scripted host, started up and run one frame at a time through the frame loop
// every driver uses: the tests and the benchmarks work on the state a real run has.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/headless/virtual_host.h"
#include "shell/demo.h"
#include "shell/run_demo.h"

namespace cascadium {

class HeadlessDemo {
 public:
  explicit HeadlessDemo(const EditionProfile& profile = kEdition14, uint32_t clock = 3600000,
                        uint64_t frameTimeNanos = 20'000'000, std::vector<ScriptedKey> keys = {})
      : host(clock, frameTimeNanos, std::move(keys)), demo(CreateDemo(profile, host)) {
    StartDemo(*demo);
  }
  HeadlessDemo(const HeadlessDemo&) = delete;
  HeadlessDemo& operator=(const HeadlessDemo&) = delete;

  // Runs one frame; false once the run has ended (the frame read Esc, and the exit screen is
  // shown).
  bool Frame() { return StepDemo(*demo) == RunEnd::kRunning; }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  void Type(KeyText key) { TypeKey(demo->platform.keys, key); }
  uint8_t Pixel(int x, int y) const { return demo->platform.display.pixels[y * kScreenWidth + x]; }

  VirtualHost host;
  std::unique_ptr<Demo> demo;
};

}  // namespace cascadium
