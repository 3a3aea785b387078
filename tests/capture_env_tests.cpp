// SPDX-License-Identifier: MIT
// The capture tool where its surroundings fail it: an output directory it may not write, one
// that does not exist or vanishes while the run goes on, a name taken by a directory or a pipe,
// standard output closed, a signal to stop. Each ends with one line on stderr and a non-zero
// status (or the signal), in good time, with no file under the requested name and no temporary
// file left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/scratch_dir.h"
#include "tests/spawn.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

constexpr int kOptionsOrOutputError = 2;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every file below `root` except the collected stderr, by name.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() != "stderr") files.push_back(entry.path().lexically_relative(root));
  }
  return files;
}

class CaptureEnvironment : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(out()); }
  // A case may have taken its write permission away.
  void TearDown() override {
    if (fs::exists(out())) fs::permissions(out(), fs::perms::owner_all, fs::perm_options::add);
  }
  fs::path out() const { return dir_ / "out"; }
  fs::path errors() const { return dir_ / "stderr"; }

  // One line, naming what failed.
  static void ExpectOneLine(const ToolResult& result, const std::string& mentions) {
    ASSERT_EQ(result.setupFailure, "") << "the test could not start the tool as it needs to";
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, kOptionsOrOutputError);
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(result.errors.rfind("cascadium-capture: ", 0), 0u) << result.errors;
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
    EXPECT_NE(result.errors.find(mentions), std::string::npos) << result.errors;
  }

  ScratchDir scratch_{"env-test"};
  const fs::path dir_ = scratch_.path;
};

TEST_F(CaptureEnvironment, ReadOnlyDirectoryFailsAtOnceAndCreatesNothing) {
  fs::permissions(out(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  // The tool runs from a copy beside the directory, so that neither the tree's place nor its
  // owner decides whether the child can start once root's overrides are gone.
  const fs::path tool = dir_ / "cascadium-capture";
  fs::copy_file(CASCADIUM_CAPTURE_PATH, tool);
  // A billion frames: only a failure before the run can end in time.
  ToolResult result = WaitForTool(StartTool(
      tool, {"--clock", "1", "--frames", "1000000000", "--png", out() / "a.png", "--dump-buffer",
             out() / "a.buf"},
      errors(), {.withoutRootOverrides = true, .timeLimit = std::chrono::seconds(60)}));
  ExpectOneLine(result, "cannot write " + (out() / "a.png").string() + ": Permission denied");
  EXPECT_EQ(FilesUnder(out()), std::vector<std::string>{});
}

TEST_F(CaptureEnvironment, MissingParentDirectoryFailsAtOnceAndCreatesNothing) {
  const fs::path target = out() / "not" / "there" / "a.buf";
  ToolResult result = RunTool({"--clock", "1", "--frames", "1000000000", "--dump-buffer", target},
                              errors(), {.timeLimit = std::chrono::seconds(60)});
  ExpectOneLine(result, "cannot write " + target.string() + ": No such file or directory");
  EXPECT_EQ(FilesUnder(dir_), std::vector<std::string>{"out"});
}

struct TakenName {
  const char* name;
  const char* mentions;
  void (*make)(const fs::path&);
  bool (*stillThere)(const fs::path&);
};
void PrintTo(const TakenName& c, std::ostream* os) { *os << c.name; }
class NameTakenByAnotherKind : public CaptureEnvironment,
                               public ::testing::WithParamInterface<TakenName> {};

TEST_P(NameTakenByAnotherKind, IsLeftAloneAndTheRunDoesNotStart) {
  const fs::path target = out() / "taken";
  GetParam().make(target);
  ToolResult result = RunTool({"--clock", "1", "--frames", "1000000000", "--dump-screen", target},
                              errors(), {.timeLimit = std::chrono::seconds(60)});
  ExpectOneLine(result, "cannot write " + target.string() + ": " + GetParam().mentions);
  EXPECT_TRUE(GetParam().stillThere(target));
  EXPECT_EQ(FilesUnder(out()), std::vector<std::string>{"taken"});
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, NameTakenByAnotherKind,
    ::testing::Values(
        TakenName{"Directory", "Is a directory",
                  [](const fs::path& p) { fs::create_directory(p); },
                  [](const fs::path& p) { return fs::is_directory(p); }},
        TakenName{"Pipe", "not a regular file",
                  [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
                  [](const fs::path& p) { return fs::is_fifo(p); }}),
    [](const auto& info) { return info.param.name; });

// The directory goes while the run goes on: the tool is stopped once its temporary files exist,
// the directory is removed (or removed and made again, empty), and the tool let go on.
struct Vanishing {
  const char* name;
  bool madeAgain;
};
void PrintTo(const Vanishing& c, std::ostream* os) { *os << c.name; }
class DirectoryVanishesMidRun : public CaptureEnvironment,
                                public ::testing::WithParamInterface<Vanishing> {};

TEST_P(DirectoryVanishesMidRun, TheRunEndsWithOneLineAndLeavesNoFile) {
  RunningTool tool = StartTool(CASCADIUM_CAPTURE_PATH,
                               {"--clock", "1", "--frames", "50000", "--png", out() / "a.png",
                                "--dump-buffer", out() / "a.buf"},
                               errors());
  ASSERT_GT(tool.pid, 0);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (FilesUnder(out()).size() < 2 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(tool.pid, SIGSTOP);
  int wstatus = 0;
  // Returns once the child has stopped, or has already ended.
  const bool stillRunning =
      waitpid(tool.pid, &wstatus, WUNTRACED) == tool.pid && WIFSTOPPED(wstatus);
  const std::vector<std::string> temporaries = FilesUnder(out());
  fs::remove_all(out());
  if (GetParam().madeAgain) fs::create_directory(out());
  kill(tool.pid, SIGCONT);
  ToolResult result = WaitForTool(tool);

  ASSERT_TRUE(stillRunning) << "the run ended before its directory could be taken away";
  ASSERT_EQ(temporaries.size(), 2u);
  for (const std::string& name : temporaries) EXPECT_NE(name.find(".tmp-"), std::string::npos);
  ExpectOneLine(result, "cannot write " + (out() / "a.png").string() +
                            ": No such file or directory");
  EXPECT_EQ(FilesUnder(out()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Outputs, DirectoryVanishesMidRun,
                         ::testing::Values(Vanishing{"Removed", false},
                                           Vanishing{"RemovedAndMadeAgain", true}),
                         [](const auto& info) { return info.param.name; });

// Ctrl+C, a hang-up or a request to end during a run that would otherwise go on for hours: the
// tool removes its temporary files, says so, and ends by the same signal, as its caller expects.
struct StopSignal {
  const char* name;
  int signal;
};
void PrintTo(const StopSignal& c, std::ostream* os) { *os << c.name; }
class StoppedMidRun : public CaptureEnvironment,
                      public ::testing::WithParamInterface<StopSignal> {};

TEST_P(StoppedMidRun, RemovesItsTemporaryFilesAndEndsByTheSignal) {
  RunningTool tool = StartTool(CASCADIUM_CAPTURE_PATH,
                               {"--clock", "1", "--frames", "1000000000", "--png",
                                out() / "a.png", "--gif", out() / "a.gif", "--gif-every",
                                "1000000", "--dump-buffer", out() / "a.buf"},
                               errors(), {.timeLimit = std::chrono::seconds(60)});
  ASSERT_GT(tool.pid, 0);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (FilesUnder(out()).size() < 3 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(FilesUnder(out()).size(), 3u);
  kill(tool.pid, GetParam().signal);
  ToolResult result = WaitForTool(tool);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, GetParam().signal);
  EXPECT_EQ(result.errors.rfind("cascadium-capture: stopped by " + std::string(GetParam().name) +
                                    " in frame ",
                                0),
            0u)
      << result.errors;
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  EXPECT_EQ(FilesUnder(out()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedMidRun,
                         ::testing::Values(StopSignal{"SIGINT", SIGINT},
                                           StopSignal{"SIGTERM", SIGTERM},
                                           StopSignal{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureEnvironment, AFailureAfterTheRunRemovesEveryTemporaryFile) {
  // The text dump needs a run that ends with Esc; this one does not, and that shows only after
  // the run, when every output already has its temporary file.
  ToolResult result = RunTool({"--clock", "1", "--frames", "20", "--png", out() / "a.png", "--gif",
                               out() / "a.gif", "--dump-buffer", out() / "a.buf", "--dump-text",
                               out() / "a.txt"},
                              errors());
  ExpectOneLine(result, "--dump-text needs a run that ends with esc");
  EXPECT_EQ(FilesUnder(out()), std::vector<std::string>{});
}

TEST_F(CaptureEnvironment, ClosedStandardOutputDoesNotDisturbARun) {
  // Nothing of a run goes to standard output; with it closed, the first file the tool opens
  // takes its number, and the dumps must still be whole and the same.
  const std::vector<std::string> run = {"--clock", "36000", "--frames", "30", "--keys", "3:+"};
  auto with = [&](const fs::path& dump) {
    std::vector<std::string> args = run;
    args.insert(args.end(), {"--dump-buffer", dump.string(), "--png", dump.string() + ".png"});
    return args;
  };
  ToolResult closed = RunTool(with(out() / "closed"), errors(), {.output = ChildOutput::kClosed});
  EXPECT_EQ(closed.status, 0) << closed.errors;
  EXPECT_EQ(closed.errors, "");
  ToolResult open =
      RunTool(with(out() / "open"), dir_ / "stderr-open", {.output = ChildOutput::kNull});
  ASSERT_EQ(open.status, 0) << open.errors;
  EXPECT_EQ(ReadAll(out() / "closed").size(), 10948u);
  EXPECT_EQ(ReadAll(out() / "closed"), ReadAll(out() / "open"));
  EXPECT_EQ(ReadAll(out() / "closed.png"), ReadAll(out() / "open.png"));
  EXPECT_EQ(FilesUnder(out()).size(), 4u);
}

TEST_F(CaptureEnvironment, ClosedStandardOutputFailsTheUsage) {
  ToolResult result = RunTool({"--help"}, errors(), {.output = ChildOutput::kClosed});
  ExpectOneLine(result, "cannot write the usage on standard output: Bad file descriptor");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// Under an address-space limit, as `ulimit -v` sets: whichever allocation fails, the tool ends
// with the one out-of-memory line and status 1, and leaves no file behind. The limits are found
// on this build: from the least in which the tool starts at all (its --version), upward until
// a run with every output succeeds, so every allocation of a run fails in one of the steps.
TEST_F(CaptureEnvironment, OutOfMemoryAnywhereIsOneLineAndStatusOneWithNoFile) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit";
  constexpr rlim_t kStep = 32 << 10;
  auto limited = [&](const std::vector<std::string>& args, rlim_t limit) {
    return RunTool(args, errors(), {.timeLimit = std::chrono::seconds(60),
                                    .addressSpaceLimit = limit});
  };
  // The least limit, to a step, under which the tool starts: halving the range between one
  // too small and one enough, since the tool's start-up (its libraries mapped) needs tens of
  // megabytes of address space and walking up to it would take thousands of runs.
  rlim_t tooSmall = 4 << 20, floor = rlim_t{256} << 20;
  ASSERT_EQ(limited({"--version"}, floor).status, 0) << "the tool does not start under any limit tried";
  while (floor - tooSmall > kStep) {
    const rlim_t middle = tooSmall + (floor - tooSmall) / 2 / kStep * kStep;
    (limited({"--version"}, middle).status == 0 ? floor : tooSmall) = middle;
  }

  const std::vector<std::string> everything = {
      "--clock", "36000", "--frames", "20", "--keys", "5:tab,6:space,20:esc", "--kernel",
      "machine-code", "--png", out() / "a.png", "--gif", out() / "a.gif", "--dump-buffer",
      out() / "a.buf", "--dump-screen", out() / "a.scr", "--dump-palette", out() / "a.pal",
      "--dump-particles", out() / "a.par", "--dump-text", out() / "a.txt"};
  int outOfMemory = 0;
  rlim_t enough = floor;
  for (;; enough += kStep) {
    ASSERT_LT(enough, floor + (rlim_t{256} << 20)) << "no limit lets the run succeed";
    ToolResult result = limited(everything, enough);
    if (result.status == 0) {
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(FilesUnder(out()).size(), 7u);
      break;
    }
    EXPECT_EQ(result.status, 1) << "limit " << enough << ": " << result.errors;
    EXPECT_EQ(result.signal, 0) << "limit " << enough << ": " << result.errors;
    EXPECT_EQ(result.errors, "cascadium-capture: Out of memory\n") << "limit " << enough;
    EXPECT_EQ(FilesUnder(out()), std::vector<std::string>{}) << "limit " << enough;
    ++outOfMemory;
  }
  EXPECT_GT(outOfMemory, 0) << "no limit tried made an allocation fail";

  // With room to spare for that run, the picture at 16 times the display's size (a 5120 x
  // 3840 image, made after the run) still cannot be had.
  fs::remove_all(out());
  fs::create_directories(out());
  std::vector<std::string> large = everything;
  large.insert(large.end(), {"--scale", "16"});
  ToolResult result = limited(large, enough + (16 << 20));
  EXPECT_EQ(result.status, 1) << result.errors;
  EXPECT_EQ(result.errors, "cascadium-capture: Out of memory\n");
  EXPECT_EQ(FilesUnder(out()), std::vector<std::string>{});
}

}  // namespace
}  // namespace cascadium
