// SPDX-License-Identifier: MIT
// The browser host. The demo runs in the page's Web Worker, which calls the functions of
// web_run.cpp: frames in batches between the worker's messages, keys the page sends, and, once
// per animation frame, the latest picture taken for the page to draw. A live run reads the
// browser's clock; a scripted run (the page's clock=, frames= and keys=) the virtual clock and
// key script of the capture tool.
#pragma once

#include <memory>
#include <vector>

#include "kit/headless/virtual_host.h"
#include "shell/host.h"
#include "kit/clock/local_time.h"

namespace cascadium {

class WebHost final : public Host {
 public:
  // A live run.
  WebHost() = default;
  // A scripted run: the script's clock and keys, and its end after its frames.
  explicit WebHost(std::unique_ptr<VirtualHost> script) : script_(std::move(script)) {}

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;
  void PresentFrame(const FrameView& frame) override;
  HostRequest Request() override;

  bool Scripted() const { return script_ != nullptr; }
  // A key the page sent: it waits here until the next frame polls the keyboard. A scripted run
  // takes its keys from its script alone.
  void Type(KeyText key);

 private:
  std::unique_ptr<VirtualHost> script_;
  std::vector<KeyText> typed_;
  LocalTime localTime_;
};

}  // namespace cascadium
