// SPDX-License-Identifier: MIT
// Runs whose output could never be what was asked: a GIF that would hold no picture, a GIF
// step past the end of the frame count, and outputs that surely cannot fit where they go. Each
// is refused before the first frame with one line and status 2, and nothing is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"
#include "tests/spawn.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// This is the largest signed 64-bit number, 2^63 - 1, so adding even 1 to it in that type would
// overflow. It is kept as text because it is passed as a command-line argument, both as a frame
// count and as a GIF step.
constexpr const char* kMostFrames = "9223372036854775807";

class RunLimits : public ::testing::Test {
 protected:
  // Only the output under test goes into "out". The tool's stderr file is put beside it in dir_,
  // so it does not upset the check that "out" stayed empty.
  void SetUp() override { fs::create_directories(dir_ / "out"); }
  // Swaps each argument that is exactly "OUT" for a path inside this test's scratch directory and
  // passes the others through unchanged. The parameter tables need such a marker because they are
  // built before a fixture, and so its directory, exists.
  std::vector<std::string> With(const std::vector<std::string>& args) const {
    std::vector<std::string> filled;
    for (const std::string& arg : args)
      filled.push_back(arg == "OUT" ? (dir_ / "out" / "file").string() : arg);
    return filled;
  }

  ScratchDir scratch_{"limits-test"};
  // Initialised from scratch_, so it must stay declared after it.
  const fs::path dir_ = scratch_.path;
};

// `says` may stand anywhere in the error line; the test checks the program's prefix separately.
struct RefusedRun {
  const char* name;
  std::vector<std::string> args;
  const char* says;
  unsigned fileSizeLimitKilobytes;  // 0 for none
};
void PrintTo(const RefusedRun& c, std::ostream* os) {
  *os << c.name;
}

class RefusedBeforeTheRun : public RunLimits, public ::testing::WithParamInterface<RefusedRun> {};

TEST_P(RefusedBeforeTheRun, WithOneLineAndNothingWritten) {
  std::vector<std::string> args = With(GetParam().args);
  ToolResult result;
  // The limit is set in a child bash, so the test program itself stays unlimited. With -c, the
  // argument after the script becomes $0, here the tool, and the rest become "$@". Because of exec
  // the tool takes the shell's place, keeps its limit, and its own exit status is the one
  // collected. bash counts ulimit -f in units of 1024 bytes, so 100 shows up in the message as
  // 102400.
  if (GetParam().fileSizeLimitKilobytes != 0) {
    args.insert(args.begin(), {"-c",
                               "ulimit -f " + std::to_string(GetParam().fileSizeLimitKilobytes) +
                                   " && exec \"$0\" \"$@\"",
                               CASCADIUM_CAPTURE_PATH});
    result = WaitForTool(
        StartTool("/bin/bash", args, dir_ / "stderr", {.timeLimit = std::chrono::seconds(30)}));
  } else {
    // Without a time limit, a run that was wrongly started could go on for up to 2^63 - 1 frames.
    result = RunTool(args, dir_ / "stderr", {.timeLimit = std::chrono::seconds(30)});
  }
  ASSERT_EQ(result.setupFailure, "");
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 2) << result.errors;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // also fails on empty output, which the newline check below would let through, as both of its
  // sides would then be npos.
  EXPECT_EQ(result.errors.rfind("cascadium-capture: ", 0), 0u) << result.errors;
  // The first newline is also the last character, so there is exactly one line and it is ended.
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  EXPECT_NE(result.errors.find(GetParam().says), std::string::npos) << result.errors;
  // Even an empty or half-written output file would fail this.
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// The step is held against --frames, not against the frame where Esc would end the run: the second
// row names 100 although its Esc comes at frame 10.
INSTANTIATE_TEST_SUITE_P(
    Runs, RefusedBeforeTheRun,
    ::testing::Values(RefusedRun{"GifStepBeyondTheFrames",
                                 {"--clock", "1", "--frames", "20", "--gif-every", "30", "--gif",
                                  "OUT"},
                                 "--gif-every must be at most --frames (20)",
                                 0},
                      RefusedRun{"GifStepOfTheMostFramesWithEsc",
                                 {"--clock", "1", "--frames", "100", "--gif-every", kMostFrames,
                                  "--keys", "10:esc", "--gif", "OUT"},
                                 "--gif-every must be at most --frames (100)",
                                 0},
                      RefusedRun{"GifOfTheMostFrames",
                                 {"--clock", "1", "--frames", kMostFrames, "--gif", "OUT"},
                                 "would take at least",
                                 0},
                      RefusedRun{"GifOfAQuadrillionFramesEveryTenth",
                                 {"--clock", "1", "--frames", "1000000000000000", "--gif-every",
                                  "10", "--gif", "OUT"},
                                 "free where it goes",
                                 0},
                      RefusedRun{"RecordingOfTheMostFrames",
                                 {"--clock", "1", "--frames", kMostFrames, "--record", "OUT"},
                                 "free where it goes",
                                 0},
                      RefusedRun{"GifPastTheFileSizeLimit",
                                 {"--clock", "1", "--frames", "1000", "--gif", "OUT"},
                                 "more than the file size limit of 102400 (ulimit -f)",
                                 100},
                      RefusedRun{"RecordingPastTheFileSizeLimit",
                                 {"--clock", "1", "--frames", "100000000", "--record", "OUT"},
                                 "more than the file size limit of 1024 (ulimit -f)",
                                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest step the frame count allows, with Esc ending the run early: one picture, held as
// long as a GIF can hold it (the time to the next step is beyond its 16 bits), with no overflow
// on the way.
TEST_F(RunLimits, TheLargestGifStepGivesOnePictureHeldAsLongAsAGifHolds) {
  ToolResult result = RunTool(With({"--clock", "1", "--frames", kMostFrames, "--gif-every",
                                    kMostFrames, "--keys", "10:esc", "--gif", "OUT"}),
                              dir_ / "stderr");
  ASSERT_EQ(result.status, 0) << result.errors;
  std::ifstream in(dir_ / "out" / "file", std::ios::binary);
  const std::vector<uint8_t> gif{std::istreambuf_iterator<char>(in), {}};
  std::vector<int> delays;
  // Looks for the GIF graphic control extension: 0x21, 0xf9, block size 4, a flags byte, then the
  // delay with its low byte first at i + 4 and i + 5. Adding 6 to i, not subtracting it from the
  // size, keeps the bound right for a file shorter than that.
  for (size_t i = 0; i + 6 < gif.size(); ++i) {
    if (gif[i] == 0x21 && gif[i + 1] == 0xf9 && gif[i + 2] == 4)
      delays.push_back(gif[i + 4] | gif[i + 5] << 8);
  }
  // One entry means one picture. Both delay bytes are 255, so 255 | 255 << 8 = 65535 hundredths of
  // a second, about 11 minutes.
  EXPECT_EQ(delays, std::vector<int>{65535});
}

}  // namespace
}  // namespace cascadium
