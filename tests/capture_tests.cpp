#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/spawn.h"
#include "tools/capture/options.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CaptureTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("cascadium-capture-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Out(const std::string& name) const { return dir_ / "out" / name; }
  ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, dir_ / "stderr"); }
  bool OutputDirEmpty() const { return fs::is_empty(dir_ / "out"); }

  fs::path dir_;
};

TEST_F(CaptureTool, DumpsHaveTheirSizesAndTwoRunsAgreeByteForByte) {
  std::vector<std::vector<uint8_t>> first;
  for (const char* round : {"a", "b"}) {
    std::string r = round;
    ToolResult result = Run({"--clock", "36000", "--frames", "60", "--keys", "5:+,10:space,20:tab",
                             "--dump-buffer", Out(r + ".buf"), "--dump-screen", Out(r + ".scr"),
                             "--dump-palette", Out(r + ".pal"), "--dump-particles",
                             Out(r + ".par")});
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    std::vector<std::vector<uint8_t>> dumps;
    for (const char* ext : {".buf", ".scr", ".pal", ".par"}) dumps.push_back(ReadAll(Out(r + ext)));
    EXPECT_EQ(dumps[0].size(), 10948u);
    EXPECT_EQ(dumps[1].size(), 64000u);
    EXPECT_EQ(dumps[2].size(), 768u);
    EXPECT_EQ(dumps[3].size(), 16000u);
    if (first.empty()) {
      first = dumps;
    } else {
      EXPECT_EQ(dumps, first);
    }
  }
  // The header and the palette's telling entry 128 (31, 41, 63).
  EXPECT_EQ(first[0][0], 0x40);
  EXPECT_EQ(first[2][3 * 128], 31);
  EXPECT_EQ(first[2][3 * 128 + 1], 41);
}

TEST_F(CaptureTool, ParticleDumpFollowsTheEditionsCapacity) {
  ToolResult result =
      Run({"--clock", "100", "--frames", "3", "--edition", "1.2", "--dump-particles", Out("p")});
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(ReadAll(Out("p")).size(), 4000u * 16u);
}

TEST_F(CaptureTool, EscEndsTheRunAndTheTextDumpShowsTheExitScreen) {
  ToolResult stopped = Run({"--clock", "36000", "--frames", "500", "--keys", "3:esc",
                            "--dump-buffer", Out("esc.buf"), "--dump-text", Out("text")});
  ASSERT_EQ(stopped.status, 0) << stopped.errors;
  ToolResult three = Run({"--clock", "36000", "--frames", "3", "--dump-buffer", Out("three.buf")});
  ASSERT_EQ(three.status, 0) << three.errors;
  EXPECT_EQ(ReadAll(Out("esc.buf")), ReadAll(Out("three.buf")));
  std::vector<uint8_t> text = ReadAll(Out("text"));
  ASSERT_EQ(text.size(), 4000u);
  std::string title(text.begin(), text.end());
  EXPECT_EQ(text[0], ' ');
  EXPECT_EQ(text[2], 'C');
  EXPECT_EQ(text[1], 0x1E);
  EXPECT_EQ(text[159], 0x1E);  // the bar reaches column 80
  EXPECT_EQ(text[161], 0x07);  // row 2 is blank on black
}

TEST_F(CaptureTool, PicturesHaveTheirSizes) {
  ToolResult result = Run({"--clock", "36000", "--frames", "8", "--png", Out("plain.png"), "--gif",
                           Out("run.gif"), "--gif-every", "2"});
  ASSERT_EQ(result.status, 0) << result.errors;
  ToolResult scaled = Run({"--clock", "36000", "--frames", "2", "--png", Out("big.png"), "--scale", "2"});
  ASSERT_EQ(scaled.status, 0) << scaled.errors;
  auto be32 = [](const std::vector<uint8_t>& b, int at) {
    return b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
  };
  std::vector<uint8_t> png = ReadAll(Out("plain.png"));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(be32(png, 16), 320);
  EXPECT_EQ(be32(png, 20), 200);
  std::vector<uint8_t> big = ReadAll(Out("big.png"));
  EXPECT_EQ(be32(big, 16), 640);
  EXPECT_EQ(be32(big, 20), 480);
  std::vector<uint8_t> gif = ReadAll(Out("run.gif"));
  ASSERT_GT(gif.size(), 10u);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
  EXPECT_EQ(gif[6] | gif[7] << 8, 320);
  EXPECT_EQ(gif[8] | gif[9] << 8, 240);
}

struct BadOptions {
  const char* name;
  std::vector<std::string> args;
  const char* mentions;
};
class CaptureToolRejects : public CaptureTool, public ::testing::WithParamInterface<BadOptions> {};
TEST_P(CaptureToolRejects, WithOneLineAndNoFiles) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    if (a == "OUT") a = Out("dump").string();
  }
  ToolResult result = Run(args);
  EXPECT_EQ(result.status, 2);
  ASSERT_FALSE(result.errors.empty());
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  EXPECT_NE(result.errors.find(GetParam().mentions), std::string::npos) << result.errors;
  EXPECT_TRUE(OutputDirEmpty());
}
INSTANTIATE_TEST_SUITE_P(
    Options, CaptureToolRejects,
    ::testing::Values(
        BadOptions{"Unknown", {"--clock", "1", "--frames", "1", "--colour", "3"}, "--colour"},
        BadOptions{"MissingValue", {"--clock", "1", "--frames"}, "--frames"},
        BadOptions{"NoClock", {"--frames", "3", "--dump-buffer", "OUT"}, "--clock"},
        BadOptions{"ClockAtMidnight", {"--clock", "86400", "--frames", "1", "--dump-buffer", "OUT"}, "--clock"},
        BadOptions{"NegativeClock", {"--clock", "-1", "--frames", "1", "--dump-buffer", "OUT"}, "--clock"},
        BadOptions{"ThreeDecimals", {"--clock", "1.234", "--frames", "1", "--dump-buffer", "OUT"}, "--clock"},
        BadOptions{"ZeroFrames", {"--clock", "1", "--frames", "0", "--dump-buffer", "OUT"}, "--frames"},
        BadOptions{"FramesNotANumber", {"--clock", "1", "--frames", "ten", "--dump-buffer", "OUT"}, "--frames"},
        BadOptions{"KeyWithoutFrame", {"--clock", "1", "--frames", "5", "--keys", "+", "--dump-buffer", "OUT"}, "key"},
        BadOptions{"FrameZero", {"--clock", "1", "--frames", "5", "--keys", "0:+", "--dump-buffer", "OUT"}, "key"},
        BadOptions{"UnknownKeyName", {"--clock", "1", "--frames", "5", "--keys", "3:enter", "--dump-buffer", "OUT"}, "enter"},
        BadOptions{"TrailingComma", {"--clock", "1", "--frames", "5", "--keys", "3:+,", "--dump-buffer", "OUT"}, "key"},
        BadOptions{"BadEdition", {"--clock", "1", "--frames", "5", "--edition", "2.0", "--dump-buffer", "OUT"}, "--edition"},
        BadOptions{"BadKernel", {"--clock", "1", "--frames", "5", "--kernel", "fast", "--dump-buffer", "OUT"}, "--kernel"},
        BadOptions{"TextWithoutEsc", {"--clock", "1", "--frames", "5", "--dump-text", "OUT"}, "esc"},
        BadOptions{"UnwritableFile", {"--clock", "1", "--frames", "5", "--dump-buffer", "/nonexistent-dir/x"}, "/nonexistent-dir/x"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cascadium
