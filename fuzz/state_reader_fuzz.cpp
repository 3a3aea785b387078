// SPDX-License-Identifier: MIT
// The run state reader on any bytes. Input: one mode byte, then the block.
//
// Mode bit 0 set: the block's checksum is made right before it is read, so the checks behind
// the checksum (every value a run must hold to go on) are reached rather than stopped at the
// checksum every random change breaks.
//
// The reader accepts a block or refuses it with one line, keeping nothing of it. An accepted
// block, written back, gives the same bytes; restored into a started run of its edition and
// saved again, the same bytes; and that run goes on for a few frames without a fault (the
// sanitizers see any write outside the buffer a bad particle or table entry would make).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kit/digest/crc32.h"
#include "kit/state/run_state.h"
#include "shell/run_demo.h"

namespace cascadium::fuzz {
namespace {

constexpr int kFramesAfterRestore = 3;

// One started run per edition, kept from input to input: a restore overwrites all that varies.
struct StartedRun {
  explicit StartedRun(const EditionProfile& edition)
      : host(0, 20'000'000, {}), demo(CreateDemo(edition, host)) {
    StartUp(*demo);
  }
  VirtualHost host;
  std::unique_ptr<Demo> demo;
};

StartedRun& RunOf(const EditionProfile& edition) {
  static std::vector<std::unique_ptr<StartedRun>> runs(AllEditions().size());
  for (size_t i = 0; i < runs.size(); ++i) {
    if (AllEditions()[i] == &edition) {
      if (!runs[i]) runs[i] = std::make_unique<StartedRun>(edition);
      return *runs[i];
    }
  }
  Broken("a snapshot of a known edition");
}

}  // namespace
}  // namespace cascadium::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cascadium;
  using namespace cascadium::fuzz;
  if (size == 0) return 0;
  const bool sealed = (data[0] & 1) != 0;
  std::vector<uint8_t> block(data + 1, data + size);
  if (sealed && block.size() >= 4) {
    const uint32_t crc = UpdateCrc32(0, std::span<const uint8_t>(block).first(block.size() - 4));
    for (int i = 0; i < 4; ++i) block[block.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  auto snapshot = std::make_unique<RunSnapshot>();
  const std::string error = ReadRunState(block, nullptr, *snapshot);
  if (!error.empty()) {
    Require(error.find('\n') == std::string::npos, "the reason is one line");
    Require(snapshot->edition == nullptr && snapshot->run.frameCount == 0,
            "nothing of a refused block is kept");
    return 0;
  }
  Require(WriteRunState(*snapshot) == block, "written back, the same bytes");
  StartedRun& run = RunOf(*snapshot->edition);
  VirtualClock clock;
  Require(LoadRunState(block, *run.demo, clock).empty(), "a block read is loaded");
  std::vector<uint8_t> again(block.size());
  Require(SaveRunState(*run.demo, clock, again).empty(), "a loaded run saves");
  Require(again == block, "restored and saved again, the same bytes");
  run.host.BeginFrame(clock.frame);
  for (int i = 0; i < kFramesAfterRestore; ++i) {
    if (StepDemo(*run.demo) != RunEnd::kRunning) break;
  }
  return 0;
}
