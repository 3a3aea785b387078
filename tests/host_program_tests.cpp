// SPDX-License-Identifier: MIT
// The main every host shares, run on a scripted host: what it prints, what it records, the
// line each failure gets and the exit status.
#include <fcntl.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/headless/virtual_host.h"
#include "kit/program/host_program.h"
#include "kit/replay/replay_reader.h"
#include "tests/scratch_dir.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// A scripted host that asks to leave after a given frame (0: never), as a closed window does.
class ToyHost final : public Host {
 public:
  ToyHost(std::vector<ScriptedKey> keys, int64_t frames, int64_t leaveAfter)
      : script_(3'600'000, 20'000'000, std::move(keys), frames), leaveAfter_(leaveAfter) {}
  uint32_t ReadTimeOfDay() override { return script_.ReadTimeOfDay(); }
  void CollectKeys(KeyQueue& queue) override { script_.CollectKeys(queue); }
  void PresentFrame(const FrameView& frame) override {
    presented_ = frame.frame;
    script_.PresentFrame(frame);
  }
  HostRequest Request() override {
    const HostRequest inner = script_.Request();
    return leaveAfter_ > 0 && presented_ >= leaveAfter_ ? HostRequest::kLeave : inner;
  }

 private:
  VirtualHost script_;
  int64_t leaveAfter_;
  int64_t presented_ = 0;
};

enum class Output { kPipe, kReadOnly };

struct ProgramCase {
  const char* name;
  std::vector<ScriptedKey> keys;
  int64_t frames;
  int64_t leaveAfter;
  const char* record;  // "" none; "OUT" a file in the test's folder; else as given
  bool hostOpens;
  bool ownExitScreen;  // the host shows the exit screen itself
  Output output;
  long fileLimit;  // bytes a file may grow to; 0 for no limit
  int status;
  std::string errors;   // exactly; OUT stands for the recording's name
  const char* events;   // the calls in order: o(pen), e(nded), s(hown by the host)
  bool printed;         // the exit screen on standard output
  bool recorded;        // a replay file in place, ended by Esc when the keys say so
};
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

const KeyText kEsc = OrdinaryKey(kEscCode);

class HostPrograms : public ::testing::TestWithParam<ProgramCase> {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "out"); }
  ScratchDir scratch_{"host-program"};
  const fs::path dir_ = scratch_.path;
};

TEST_P(HostPrograms, RunAsEveryHostsMainDoes) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "a WebAssembly program under node cannot move its own standard output";
#endif
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit to set";
#else
  const ProgramCase& c = GetParam();
  const fs::path out = dir_ / "out" / "run.replay";
  const std::string record = std::string(c.record) == "OUT" ? out.string() : c.record;
  std::string events;
  std::string temporarySeen;
  HostProgram program;
  program.name = "toy";
  program.edition = &kEdition14;
  program.record = record;
  program.open = [&](const std::string& temporary, std::string& error) -> std::unique_ptr<Host> {
    events += 'o';
    temporarySeen = temporary;
    if (!temporary.empty()) {
      EXPECT_TRUE(fs::exists(temporary)) << temporary;
    }
    if (!c.hostOpens) {
      error = "no display";
      return nullptr;
    }
    return std::make_unique<ToyHost>(c.keys, c.frames, c.leaveAfter);
  };
  program.ended = [&] { events += 'e'; };
  if (c.ownExitScreen) {
    program.showExitScreen = [&](const Display& display) {
      events += 's';
      EXPECT_EQ(display.text.cells[1].character, 'C');
      return std::string();
    };
  }

  // Standard output into a pipe, which the file size limit does not reach; the exit screen is
  // far smaller than the pipe holds.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int readOnly = open("/dev/null", O_RDONLY);
  dup2(c.output == Output::kPipe ? pipeEnds[1] : readOnly, STDOUT_FILENO);
  close(pipeEnds[1]);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  if (c.fileLimit > 0) {
    rlimit small = previous;
    small.rlim_cur = static_cast<rlim_t>(c.fileLimit);
    setrlimit(RLIMIT_FSIZE, &small);
  }
  std::ostringstream errors;
  const int status = RunHostProgram(program, errors);
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  std::signal(SIGPIPE, SIG_DFL);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(readOnly);
  std::string printed;
  char piece[4096];
  for (ssize_t got; (got = read(pipeEnds[0], piece, sizeof piece)) > 0;) {
    printed.append(piece, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);

  EXPECT_EQ(status, c.status);
  std::string expectedErrors = c.errors;
  if (const size_t at = expectedErrors.find("OUT"); at != std::string::npos) {
    expectedErrors.replace(at, 3, out.string());
  }
  EXPECT_EQ(errors.str(), expectedErrors);
  EXPECT_EQ(events, c.events);
  // The host is told the recording's temporary name when there is a recording to open it over.
  EXPECT_EQ(!temporarySeen.empty(),
            std::string(c.record) == "OUT" && events.find('o') != std::string::npos)
      << temporarySeen;
  if (c.printed) {
    EXPECT_EQ(printed.rfind(" CASCADIUM v.1.4\n\n", 0), 0u) << printed;
  } else {
    EXPECT_EQ(printed, "");
  }
  std::vector<fs::path> left{fs::directory_iterator(dir_ / "out"), fs::directory_iterator()};
  if (c.recorded) {
    ASSERT_EQ(left, std::vector<fs::path>{out});
    std::ifstream in(out, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    Replay replay;
    ReplayError refusal;
    ASSERT_TRUE(ReadReplay(text, replay, refusal)) << refusal.message;
    EXPECT_EQ(replay.end.endedByEsc, !c.keys.empty());
  } else {
    EXPECT_TRUE(left.empty()) << left.front();
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Main, HostPrograms,
    ::testing::Values(
        ProgramCase{"EscPrintsTheExitScreen", {{5, kEsc}}, 100, 0, "", true, false, Output::kPipe,
                    0, 0, "", "oe", true, false},
        ProgramCase{"EscRecordedAndKept", {{5, kEsc}}, 100, 0, "OUT", true, false, Output::kPipe, 0,
                    0, "", "oe", true, true},
        ProgramCase{"LeaveRecordedAndKept", {}, 100, 7, "OUT", true, false, Output::kPipe, 0, 0,
                    "", "oe", true, true},
        ProgramCase{"AHostThatStopsShowsNoExitScreen", {}, 9, 0, "OUT", true, false,
                    Output::kPipe, 0, 0, "", "oe", false, true},
        ProgramCase{"TheHostShowsItsOwnExitScreen", {{5, kEsc}}, 100, 0, "OUT", true, true,
                    Output::kPipe, 0, 0, "", "oes", false, true},
        ProgramCase{"AnUnwritableRecordingIsSaidBeforeTheHostOpens", {{5, kEsc}}, 100, 0,
                    "/nonexistent-dir/run.replay", true, false, Output::kPipe, 0, 2,
                    "toy: cannot write /nonexistent-dir/run.replay: No such file or directory\n",
                    "", false, false},
        ProgramCase{"AHostThatCannotOpenLeavesNoRecording", {{5, kEsc}}, 100, 0, "OUT", false,
                    false, Output::kPipe, 0, 1, "toy: no display\n", "o", false, false},
        ProgramCase{"AnExitScreenThatCannotBePrintedKeepsTheRecording", {{5, kEsc}}, 100, 0,
                    "OUT", true, false, Output::kReadOnly, 0, 1,
                    "toy: cannot print the exit screen: standard output is closed\n", "oe", false,
                    true},
        ProgramCase{"ARecordingCutShortIsSaidAfterTheExitScreen", {{5, kEsc}}, 100, 0, "OUT", true,
                    false, Output::kPipe, 64, 2, "toy: cannot write OUT: File too large\n", "oe",
                    true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
