// SPDX-License-Identifier: MIT
// The pace a replay is played at, by the page and in the capture tool's GIF: each frame as
// long as its recording says, and a step of the recorded clock (summer time ending or
// starting, a correction) played at once, as what happened, never waited for.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kit/replay/recorded_clock.h"
#include "tests/scratch_dir.h"
#include "tests/spawn.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

struct FrameStep {
  const char* name;
  uint32_t before;
  uint32_t now;
  uint32_t took;
};
void PrintTo(const FrameStep& c, std::ostream* os) {
  *os << c.name;
}

class RecordedFrame : public ::testing::TestWithParam<FrameStep> {};

TEST_P(RecordedFrame, TakesTheTimeItsRecordingSays) {
  EXPECT_EQ(RecordedFrameTime(GetParam().before, GetParam().now), GetParam().took);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RecordedFrame,
    ::testing::Values(FrameStep{"SameReading", 3600000, 3600000, 0},
                      FrameStep{"TwoHundredths", 3600000, 3600002, 2},
                      FrameStep{"AcrossMidnight", 8639990, 5, 15},
                      FrameStep{"ASecondAtTheSlowestPace", 3600000, 3600100, 100},
                      FrameStep{"TenSecondsAtMost", 3600000, 3601000, 1000},
                      FrameStep{"BackOneHundredth", 3600001, 3600000, 0},
                      FrameStep{"BackAnHourAsSummerTimeEnds", 3960000, 3600000, 0},
                      FrameStep{"BackAcrossMidnight", 5, 8639990, 0},
                      FrameStep{"ForwardAnHourAsSummerTimeStarts", 3600000, 3960000, 0},
                      FrameStep{"JustOverTenSeconds", 3600000, 3601001, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The GIF's delays, in hundredths, picture by picture.
std::vector<int> GifDelays(const fs::path& path) {
  std::vector<int> delays;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return delays;
  if (DGifSlurp(gif) == GIF_OK) {
    for (int i = 0; i < gif->ImageCount; ++i) {
      GraphicsControlBlock control{};
      if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) delays.push_back(control.DelayTime);
    }
  }
  DGifCloseFile(gif, &error);
  return delays;
}

// A scripted recording whose clock lines from frame 241 on are moved by `shift` hundredths:
// the clock is read only by the frame-rate meter, which the run does not show, so the replay
// still checks out, with a step in its clock where the change begins.
std::string Shifted(const std::string& text, int64_t shift) {
  std::istringstream lines(text);
  std::string out, line;
  int64_t readings = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("clock ", 0) == 0) {
      const size_t blank = line.find(' ', 6);
      const std::string seconds = line.substr(6, blank - 6);
      const int64_t count = std::stoll(line.substr(blank + 1));
      int64_t hundredths = std::stoll(seconds.substr(0, seconds.size() - 3)) * 100 +
                           std::stoll(seconds.substr(seconds.size() - 2));
      // Frame f reads the (f + 2)nd reading.
      if (readings + 2 > 241) hundredths = (hundredths + shift + 8640000) % 8640000;
      readings += count;
      char field[32];
      std::snprintf(field, sizeof field, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                    static_cast<long long>(hundredths % 100));
      line = "clock " + std::string(field) + " " + std::to_string(count);
    }
    out += line + "\n";
  }
  return out;
}

struct ClockStep {
  const char* name;
  int64_t shift;
};
void PrintTo(const ClockStep& c, std::ostream* os) {
  *os << c.name;
}

class SteppedClock : public ::testing::TestWithParam<ClockStep> {
 protected:
  std::string At(const std::string& name) const { return (dir_ / name).string(); }
  ScratchDir scratch_{"pacing-test"};
  const fs::path dir_ = scratch_.path;
};

TEST_P(SteppedClock, ChecksOutAndItsGifHoldsNoPictureForTheStep) {
  ToolResult recorded = RunTool({"--clock", "36000", "--frames", "595", "--keys", "5:+,300:space",
                                 "--record", At("run.replay")},
                                At("stderr"));
  ASSERT_EQ(recorded.status, 0) << recorded.errors;
  std::ifstream in(At("run.replay"), std::ios::binary);
  const std::string shifted = Shifted({std::istreambuf_iterator<char>(in), {}}, GetParam().shift);
  std::ofstream(At("stepped.replay"), std::ios::binary) << shifted;
  ToolResult replayed =
      RunTool({"--replay", At("stepped.replay"), "--gif", At("run.gif")}, At("stderr"));
  ASSERT_EQ(replayed.status, 0) << replayed.errors;
  const std::vector<int> delays = GifDelays(At("run.gif"));
  ASSERT_EQ(delays.size(), 595u);
  for (size_t i = 0; i < delays.size(); ++i) {
    EXPECT_LE(delays[i], 2) << "picture of frame " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, SteppedClock,
                         ::testing::Values(ClockStep{"BackAnHour", -360000},
                                           ClockStep{"BackOneHundredth", -3},
                                           ClockStep{"ForwardAnHour", 360000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
