// The browser host. The demo runs in a Web Worker, which calls the functions of web_run.cpp:
// frames in batches between the worker's messages, keys posted to it by the page, and the page
// asking once per animation frame for the latest screen and palette.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "hosts/host.h"

namespace cascadium {

class WebHost final : public HostServices {
 public:
  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;

  // A key the page sent: it waits here until the next frame polls the keyboard.
  void Type(KeyText key);

 private:
  std::vector<KeyText> typed_;
  long utcOffset_ = 0;
  std::time_t offsetSecond_ = -1;
};

}  // namespace cascadium
