// SPDX-License-Identifier: MIT
// The capture tool reads a replay as a stream: a regular file, a pipe or a FIFO play alike; a
// device that never ends a line is refused at its first line; a replay of any length plays in
// the room of a short one; and a replay whose data does not come gives way to SIGINT, SIGTERM
// and SIGHUP as a run does, ending by the signal with nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <future>
#include <thread>
#include <vector>

#include "tests/scratch_dir.h"
#include "tests/spawn.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ReplayStreams : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "out"); }
  void TearDown() override {
    if (writer_.joinable()) writer_.join();
  }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }

  // Whether the tool `pid` holds `path` open.
  static bool HoldsOpen(pid_t pid, const fs::path& path) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      if (fs::read_symlink(entry.path(), error) == path) return true;
    }
    return false;
  }

  ScratchDir scratch_{"stream-test"};
  const fs::path dir_ = scratch_.path;
  std::thread writer_;
};

// A run with keys across more than one piece of the file, recorded, and its buffer dump.
struct Recorded {
  std::string replay;
  std::string buffer;
};

Recorded RecordARun(const fs::path& dir) {
  ToolResult result =
      RunTool({"--clock", "36000", "--frames", "25000", "--frame-time", "0.003", "--keys",
               "5:+,900:tab,1999:space,20000:-,24999:esc", "--record",
               (dir / "run.replay").string(), "--dump-buffer", (dir / "run.buffer").string()},
              dir / "stderr");
  EXPECT_EQ(result.status, 0) << result.errors;
  return {(dir / "run.replay").string(), ReadAll(dir / "run.buffer")};
}

enum class Way { kRegularFile, kPipe, kFifo };
struct PlayedWay {
  const char* name;
  Way way;
};
void PrintTo(const PlayedWay& c, std::ostream* os) {
  *os << c.name;
}

class PlayedAs : public ReplayStreams, public ::testing::WithParamInterface<PlayedWay> {};

TEST_P(PlayedAs, ARecordedRunPlaysToTheSameBytes) {
  const Recorded recorded = RecordARun(dir_);
  ASSERT_GT(ReadAll(recorded.replay).size(), 65536u) << "the file spans more than one piece";
  const std::string buffer = At("out/buffer");
  ToolResult result;
  switch (GetParam().way) {
    case Way::kRegularFile:
      result = RunTool({"--replay", recorded.replay, "--dump-buffer", buffer}, At("stderr"));
      break;
    case Way::kPipe:
      result = WaitForTool(
          StartTool("/bin/bash",
                    {"-c", "cat \"$1\" | exec \"$0\" --replay /dev/stdin --dump-buffer \"$2\"",
                     CASCADIUM_CAPTURE_PATH, recorded.replay, buffer},
                    At("stderr")));
      break;
    case Way::kFifo: {
      ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
      writer_ = std::thread([fifo = At("fifo"), text = ReadAll(recorded.replay)] {
        std::ofstream(fifo, std::ios::binary) << text;
      });
      result = RunTool({"--replay", At("fifo"), "--dump-buffer", buffer}, At("stderr"));
      break;
    }
  }
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(ReadAll(buffer), recorded.buffer);
}

INSTANTIATE_TEST_SUITE_P(Ways, PlayedAs,
                         ::testing::Values(PlayedWay{"RegularFile", Way::kRegularFile},
                                           PlayedWay{"Pipe", Way::kPipe},
                                           PlayedWay{"Fifo", Way::kFifo}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inputs that never end a line: refused at the first, at once and in little room.
struct EndlessInput {
  const char* name;
  std::vector<std::string> command;  // run by bash; $0 is the tool
  const char* says;
};
void PrintTo(const EndlessInput& c, std::ostream* os) {
  *os << c.name;
}

class EndlessLine : public ReplayStreams, public ::testing::WithParamInterface<EndlessInput> {};

TEST_P(EndlessLine, IsRefusedAtItsFirstLine) {
  std::vector<std::string> args = {"-c"};
  args.insert(args.end(), GetParam().command.begin(), GetParam().command.end());
  args.insert(args.begin() + 2, CASCADIUM_CAPTURE_PATH);
  ToolResult result = WaitForTool(
      StartTool("/bin/bash", args, At("stderr"), {.timeLimit = std::chrono::seconds(30)}));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 2) << result.errors;
  EXPECT_EQ(result.errors.rfind(GetParam().says, 0), 0u) << result.errors;
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndlessLine,
    ::testing::Values(EndlessInput{"DevZero",
                                   {"exec \"$0\" --replay /dev/zero"},
                                   "cascadium-capture: /dev/zero:1: not a replay file"},
                      EndlessInput{"EndlessPipe",
                                   {"yes x | tr -d '\\n' | exec \"$0\" --replay /dev/stdin"},
                                   "cascadium-capture: /dev/stdin:1: not a replay file"},
                      EndlessInput{"LongValidBeginning",
                                   {"{ printf 'cascadium-replay 1\\nedition 1.4\\nclock 36000.00 "
                                    "1'; yes 0 | tr -d '\\n'; } | "
                                    "exec \"$0\" --replay /dev/stdin"},
                                   "cascadium-capture: /dev/stdin:3: malformed clock line"}),
    [](const auto& info) { return std::string(info.param.name); });

// A replay of 128 MB of sound clock lines plays in an address space that a short one needs,
// a quarter of the file (the tool maps some 8 MB; FFmpeg's libraries come only with --video):
// it is never held whole.
TEST_F(ReplayStreams, ALongReplayPlaysInTheRoomOfAShortOne) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit";
  const std::string end = "end 1 esc no flow " + std::string(64, '0') + " particles " +
                          std::string(64, '0') + " screen " + std::string(64, '0') + "\n";
  {
    std::ofstream out(At("long.replay"), std::ios::binary);
    out << "cascadium-replay 1\nedition 1.4\n";
    std::string piece;
    for (int i = 0; i < 65536; ++i) piece += "clock 36000.00 1\nclock 36000.01 1\n";
    for (int i = 0; i < 64; ++i) out << piece;
    out << end;
  }
  ASSERT_GT(fs::file_size(At("long.replay")), 128u << 20);
  std::ofstream(At("short.replay"), std::ios::binary)
      << "cascadium-replay 1\nedition 1.4\nclock 36000.00 1\nclock 36000.01 1\n"
      << end;
  for (const char* name : {"short.replay", "long.replay"}) {
    ToolResult result =
        RunTool({"--replay", At(name)}, At("stderr"), {.addressSpaceLimit = rlim_t{32} << 20});
    EXPECT_EQ(result.status, 1) << name << ": " << result.errors;
    EXPECT_EQ(result.errors.rfind("cascadium-capture: replay diverges at frame 1: ", 0), 0u)
        << name << ": " << result.errors;
  }
}

struct StopCase {
  const char* name;
  int signal;
  bool writerStallsMidLine;  // else no writer comes at all
};
void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class StoppedWhileReading : public ReplayStreams, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedWhileReading, EndsByTheSignalWithNothingWritten) {
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  int writer = -1;
  // The writer has written its half line: only then is the tool stalled mid-line, and only
  // then may it be stopped, or the write would meet a closed pipe (SIGPIPE, which the writer's
  // thread holds blocked in any case, since it would end the whole test program).
  std::promise<void> written;
  std::future<void> halfLine = written.get_future();
  if (GetParam().writerStallsMidLine) {
    writer_ = std::thread([&writer, &written, fifo = At("fifo")] {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      const char start[] = "cascadium-replay 1\nedition 1.4\nclock 36000";
      if (writer >= 0 && write(writer, start, sizeof start - 1) < 0) close(writer);
      written.set_value();
    });
  } else {
    written.set_value();
  }
  RunningTool tool =
      StartTool(CASCADIUM_CAPTURE_PATH, {"--replay", At("fifo"), "--dump-screen", At("out/screen")},
                At("stderr"), {.timeLimit = std::chrono::seconds(20)});
  ASSERT_GT(tool.pid, 0);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!HoldsOpen(tool.pid, At("fifo")) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(HoldsOpen(tool.pid, At("fifo")));
  EXPECT_EQ(halfLine.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  kill(tool.pid, GetParam().signal);
  ToolResult result = WaitForTool(tool);
  if (writer_.joinable()) writer_.join();
  if (writer >= 0) close(writer);
  EXPECT_FALSE(result.timedOut) << "the signal was not heard";
  EXPECT_EQ(result.signal, GetParam().signal);
  EXPECT_EQ(result.errors.rfind("cascadium-capture: stopped by ", 0), 0u) << result.errors;
  EXPECT_NE(result.errors.find(" while reading "), std::string::npos) << result.errors;
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedWhileReading,
    ::testing::Values(StopCase{"SigintWithNoWriter", SIGINT, false},
                      StopCase{"SigtermWithNoWriter", SIGTERM, false},
                      StopCase{"SighupWithNoWriter", SIGHUP, false},
                      StopCase{"SigintWithAWriterStalledMidLine", SIGINT, true},
                      StopCase{"SigtermWithAWriterStalledMidLine", SIGTERM, true},
                      StopCase{"SighupWithAWriterStalledMidLine", SIGHUP, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
