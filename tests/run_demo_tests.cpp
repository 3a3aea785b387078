// SPDX-License-Identifier: MIT
// The one frame loop against the host boundary: which calls a host gets and in what order, what
// a presented frame offers, and the three ways a run ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/headless/virtual_host.h"
#include "shell/run_demo.h"

namespace cascadium {
namespace {

// A host wrapping the scripted one, as a recorder would: it writes down every call, the keys
// that entered the queue in each, and asks for `request` after frame `requestAfter`.
class LoggingHost final : public Host {
 public:
  LoggingHost(VirtualHost& inner, int64_t requestAfter = -1,
              HostRequest request = HostRequest::kGoOn)
      : inner_(inner), requestAfter_(requestAfter), request_(request) {}

  uint32_t ReadTimeOfDay() override {
    const uint32_t now = inner_.ReadTimeOfDay();
    log.push_back("clock " + std::to_string(now));
    return now;
  }
  void CollectKeys(KeyQueue& queue) override {
    const int before = queue.count;
    inner_.CollectKeys(queue);
    log.push_back("keys " + std::to_string(queue.count - before));
  }
  void PresentFrame(const FrameView& frame) override {
    inner_.PresentFrame(frame);
    presented_ = frame.frame;
    log.push_back("present " + std::to_string(frame.frame) + (frame.escRead ? " esc" : ""));
    flowBytes = frame.flowBuffer.size();
    particleCount = frame.particles.size();
  }
  HostRequest Request() override {
    log.push_back("request");
    if (presented_ == requestAfter_) return request_;
    return inner_.Request();
  }

  std::vector<std::string> log;
  std::size_t flowBytes = 0;
  std::size_t particleCount = 0;

 private:
  VirtualHost& inner_;
  int64_t requestAfter_;
  HostRequest request_;
  int64_t presented_ = -1;
};

TEST(RunDemo, CallsTheHostInOneOrderAndStopsAfterTheEscFrame) {
  // 10:00:00, 0.013 s a frame: the clock reads start + frame * 0.013 s, cut to hundredths, and
  // start-up reads it at frame 0.
  std::vector<ScriptedKey> keys(16, ScriptedKey{2, OrdinaryKey('a')});
  keys.push_back({1, OrdinaryKey(kPlusCode)});
  keys.push_back({1, OrdinaryKey(kEscCode)});
  VirtualHost script(3'600'000, 13'000'000, keys);
  LoggingHost host(script);
  std::unique_ptr<Demo> demo = CreateDemo(kEdition14, host);
  ASSERT_NE(demo, nullptr);
  // Frame 1 takes the +. Frame 2 finds the Esc typed with it still waiting, and room in the
  // fifteen-key queue for fourteen of the sixteen keys typed since; the other two are dropped.
  EXPECT_EQ(RunDemo(*demo), RunEnd::kEsc);
  const std::vector<std::string> expected = {
      "clock 3600000", "clock 3600000", "present 0",
      "clock 3600001", "keys 2",        "present 1", "request",
      "clock 3600002", "keys 14",       "present 2 esc"};
  EXPECT_EQ(host.log, expected);
  EXPECT_EQ(demo->run.frameCount, 2);
  EXPECT_EQ(demo->run.activeCount, 550);
  EXPECT_EQ(host.flowBytes, 10948u);
  EXPECT_EQ(host.particleCount, 1000u);
}

struct EndCase {
  const char* name;
  std::vector<ScriptedKey> keys;
  int64_t requestAfter;
  HostRequest request;
  RunEnd end;
  int64_t frames;
  bool exitScreen;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class RunEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunEnds, AsTheHostOrTheKeysSay) {
  const EndCase& c = GetParam();
  VirtualHost script(3'600'000, 20'000'000, c.keys, 5);
  LoggingHost host(script, c.requestAfter, c.request);
  std::unique_ptr<Demo> demo = CreateDemo(kEdition14, host);
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(RunDemo(*demo), c.end);
  EXPECT_EQ(demo->run.frameCount, c.frames);
  EXPECT_EQ(demo->platform.display.mode,
            c.exitScreen ? DisplayMode::kText : DisplayMode::kGraphics);
  if (c.exitScreen) {
    EXPECT_EQ(demo->platform.display.text.cells[1].character, 'C');  // " CASCADIUM v.1.4"
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunEnds,
    ::testing::Values(
        // The scripted host's own length: five frames, then a stop with the graphics screen.
        EndCase{"AfterTheScriptedFrames", {}, -1, HostRequest::kGoOn, RunEnd::kStop, 5, false},
        EndCase{"EscBeforeTheLastFrame", {{3, OrdinaryKey(kEscCode)}}, -1, HostRequest::kGoOn,
                RunEnd::kEsc, 3, true},
        // Esc in the last frame still ends with the exit screen.
        EndCase{"EscInTheLastFrame", {{5, OrdinaryKey(kEscCode)}}, -1, HostRequest::kGoOn,
                RunEnd::kEsc, 5, true},
        // A window closed, a signal: the exit screen follows, as after Esc.
        EndCase{"HostAsksToLeave", {}, 2, HostRequest::kLeave, RunEnd::kLeave, 2, true},
        EndCase{"HostStops", {}, 2, HostRequest::kStop, RunEnd::kStop, 2, false},
        // The first frame runs whatever the host wants.
        EndCase{"LeaveAfterTheFirstFrame", {}, 1, HostRequest::kLeave, RunEnd::kLeave, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that gives the loop no thread of its own takes the same steps one at a time, and ends
// where RunDemo ends.
TEST(StepDemo, StepsEndWhereRunDemoEnds) {
  const std::vector<ScriptedKey> keys = {{2, OrdinaryKey(kTabCode)}, {7, OrdinaryKey(kEscCode)}};
  VirtualHost wholeHost(3'600'000, 20'000'000, keys);
  std::unique_ptr<Demo> whole = CreateDemo(kEdition14, wholeHost);
  VirtualHost steppedHost(3'600'000, 20'000'000, keys);
  std::unique_ptr<Demo> stepped = CreateDemo(kEdition14, steppedHost);
  ASSERT_TRUE(whole && stepped);
  EXPECT_EQ(RunDemo(*whole), RunEnd::kEsc);
  StartDemo(*stepped);
  int steps = 0;
  RunEnd end = RunEnd::kRunning;
  while (end == RunEnd::kRunning && steps < 100) {
    end = StepDemo(*stepped);
    ++steps;
  }
  EXPECT_EQ(end, RunEnd::kEsc);
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(stepped->flow.bytes, whole->flow.bytes);
  EXPECT_EQ(stepped->platform.display.pixels, whole->platform.display.pixels);
  EXPECT_EQ(stepped->platform.display.text.cells, whole->platform.display.text.cells);
}

}  // namespace
}  // namespace cascadium
