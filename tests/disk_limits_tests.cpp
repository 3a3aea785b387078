// SPDX-License-Identifier: MIT
// A file that grows past the size limit (`ulimit -f`) fails its write as a full disk does: one
// line naming the file and the reason, status 2, and no file left, neither under the name asked
// for nor under a temporary one; the limit's signal does not end the program unheard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/spawn.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

struct LimitedOutput {
  const char* name;
  std::vector<std::string> args;  // OUT stands for the output's path
  const char* output;             // the option whose file outgrows the limit
};
void PrintTo(const LimitedOutput& c, std::ostream* os) {
  *os << c.name;
}

class FileSizeLimit : public ::testing::TestWithParam<LimitedOutput> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("cascadium-limit-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (char& c : name_ = dir_.filename().string()) {
      if (c == '/') c = '-';  // a parameterised test's name has one
    }
    dir_ = dir_.parent_path() / name_;
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string name_;
};

TEST_P(FileSizeLimit, IsAWriteErrorWithOneLineAndNoFileLeft) {
  // bash counts `ulimit -f` in kilobytes: 8 is 8192 bytes, less than any of these files.
  std::vector<std::string> args = {"-c", "ulimit -f 8 && exec \"$0\" \"$@\"",
                                   CASCADIUM_CAPTURE_PATH};
  const std::string out = (dir_ / "out" / "file").string();
  for (const std::string& arg : GetParam().args) args.push_back(arg == "OUT" ? out : arg);
  ToolResult result = WaitForTool(StartTool("/bin/bash", args, dir_ / "stderr"));
  ASSERT_EQ(result.setupFailure, "");
  EXPECT_EQ(result.signal, 0) << "ended by signal " << result.signal;
  EXPECT_EQ(result.status, 2) << result.errors;
  EXPECT_EQ(result.errors, "cascadium-capture: cannot write " + out + ": File too large\n");
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FileSizeLimit,
    ::testing::Values(
        LimitedOutput{"Gif", {"--clock", "1", "--frames", "5", "--gif", "OUT"}, "--gif"},
        LimitedOutput{
            "Record", {"--clock", "1", "--frames", "3000", "--record", "OUT"}, "--record"},
        LimitedOutput{"ScreenDump",
                      {"--clock", "1", "--frames", "2", "--dump-screen", "OUT"},
                      "--dump-screen"},
        LimitedOutput{"BufferDump",
                      {"--clock", "1", "--frames", "2", "--dump-buffer", "OUT"},
                      "--dump-buffer"},
        LimitedOutput{"ScaledPng",
                      {"--clock", "1", "--frames", "200", "--png", "OUT", "--scale", "4"},
                      "--png"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
