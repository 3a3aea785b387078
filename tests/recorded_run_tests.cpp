// SPDX-License-Identifier: MIT
// The recording every program assembles the same way: a run on any host, recorded into a
// replay file that appears under its name, whole, only when the run is kept.
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kit/headless/virtual_host.h"
#include "kit/output/output_file.h"
#include "kit/replay/recorded_run.h"
#include "kit/replay/replay_reader.h"
#include "kit/replay/run_digests.h"
#include "shell/demo.h"
#include "shell/run_demo.h"
#include "tests/scratch_dir.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// A scripted run whose host asks to leave after a given frame, as a window's close button does.
class LeavingHost final : public Host {
 public:
  LeavingHost(Host& inner, int64_t leaveAfter) : inner_(inner), leaveAfter_(leaveAfter) {}
  uint32_t ReadTimeOfDay() override { return inner_.ReadTimeOfDay(); }
  void CollectKeys(KeyQueue& queue) override { inner_.CollectKeys(queue); }
  void PresentFrame(const FrameView& frame) override {
    presented_ = frame.frame;
    inner_.PresentFrame(frame);
  }
  HostRequest Request() override {
    const HostRequest inner = inner_.Request();
    return presented_ >= leaveAfter_ ? HostRequest::kLeave : inner;
  }

 private:
  Host& inner_;
  int64_t leaveAfter_;
  int64_t presented_ = 0;
};

// The recording in memory, for the file's bytes to be held against.
class TextSink final : public ReplaySink {
 public:
  bool Take(std::string_view piece) override {
    text.append(piece);
    return true;
  }
  std::string text;
};

struct EndCase {
  const char* name;
  std::vector<ScriptedKey> keys;
  int64_t frames;      // the script's length
  int64_t leaveAfter;  // the host asks to leave after this frame; 0: never
  RunEnd end;
  int64_t framesRun;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

const KeyText kEsc = OrdinaryKey(kEscCode);

// Runs the case once, on `host` wrapped by `wrap`; the demo as it ended.
struct Ran {
  std::unique_ptr<VirtualHost> script;
  std::unique_ptr<LeavingHost> leaving;
  std::unique_ptr<Demo> demo;
  RunEnd end = RunEnd::kRunning;
};

Host& ScriptHost(Ran& ran, const EndCase& c) {
  ran.script = std::make_unique<VirtualHost>(3'600'000, 20'000'000, c.keys, c.frames);
  if (c.leaveAfter == 0) return *ran.script;
  ran.leaving = std::make_unique<LeavingHost>(*ran.script, c.leaveAfter);
  return *ran.leaving;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class RecordingEnds : public ::testing::TestWithParam<EndCase> {
 protected:
  std::vector<fs::path> Listing() const {
    return {fs::directory_iterator(dir_), fs::directory_iterator()};
  }
  ScratchDir scratch_{"recorded"};
  const fs::path dir_ = scratch_.path;
};

// A kept recording is the whole replay of the run, whatever ended it, byte for byte the text
// a recording into memory gives, and reads back with the run's own end.
TEST_P(RecordingEnds, AKeptRecordingIsTheWholeReplay) {
  const EndCase& c = GetParam();
  const fs::path path = dir_ / "run.replay";
  std::string error;
  OutputFile file;
  ASSERT_TRUE(file.Open(path.string(), error)) << error;
  Ran ran;
  FileRecording recording(ScriptHost(ran, c), file, kEdition14);
  ASSERT_TRUE(recording.Recording());
  ran.demo = CreateDemo(kEdition14, recording.RunHost());
  ran.end = RunDemo(*ran.demo);
  ASSERT_EQ(ran.end, c.end);
  EXPECT_EQ(ran.demo->run.frameCount, c.framesRun);
  EXPECT_FALSE(fs::exists(path)) << "the file appears only once kept";
  ASSERT_TRUE(recording.Keep(*ran.demo, ran.end, error)) << error;
  EXPECT_EQ(Listing(), std::vector<fs::path>{path}) << "nothing left beside it";

  Ran again;
  TextSink memory;
  RecordedRun inMemory(ScriptHost(again, c), memory, kEdition14);
  again.demo = CreateDemo(kEdition14, inMemory.RunHost());
  again.end = RunDemo(*again.demo);
  ASSERT_TRUE(inMemory.Finish(*again.demo, again.end));
  const std::string text = ReadWhole(path);
  EXPECT_EQ(text, memory.text);

  Replay replay;
  ReplayError refusal;
  ASSERT_TRUE(ReadReplay(text, replay, refusal)) << refusal.line << ": " << refusal.message;
  EXPECT_EQ(replay.edition, &kEdition14);
  EXPECT_EQ(replay.end, EndOfDemo(*ran.demo, c.end == RunEnd::kEsc));
  EXPECT_EQ(replay.end.frames, c.framesRun);
  EXPECT_EQ(replay.end.endedByEsc, c.end == RunEnd::kEsc);
}

// A recording never kept (the run stopped short, another output failed) leaves nothing at all.
TEST_P(RecordingEnds, ARecordingNotKeptLeavesNoFile) {
  const EndCase& c = GetParam();
  const fs::path path = dir_ / "run.replay";
  std::string error;
  {
    OutputFile file;
    ASSERT_TRUE(file.Open(path.string(), error)) << error;
    Ran ran;
    FileRecording recording(ScriptHost(ran, c), file, kEdition14);
    ran.demo = CreateDemo(kEdition14, recording.RunHost());
    ran.end = RunDemo(*ran.demo);
    ASSERT_TRUE(recording.Finish(*ran.demo, ran.end, error)) << error;
    EXPECT_FALSE(Listing().empty()) << "written under its temporary name as it goes";
  }
  EXPECT_TRUE(Listing().empty());
}

// A file that cannot take the whole text (here the file size limit stops it at 64 bytes) is
// not kept as a cut-off replay: Keep says why, and nothing is left under the name or beside it.
TEST_P(RecordingEnds, AFileThatCannotTakeTheTextIsDiscardedWithTheReason) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "a WebAssembly program under node has no file size limit to set";
#endif
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit to set";
#else
  const EndCase& c = GetParam();
  const fs::path path = dir_ / "run.replay";
  std::string error;
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool kept = true;
  {
    OutputFile file;
    if (file.Open(path.string(), error)) {
      Ran ran;
      FileRecording recording(ScriptHost(ran, c), file, kEdition14);
      ran.demo = CreateDemo(kEdition14, recording.RunHost());
      ran.end = RunDemo(*ran.demo);
      kept = recording.Keep(*ran.demo, ran.end, error);
    }
  }
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(kept);
  EXPECT_EQ(error.rfind("cannot write " + path.string() + ": ", 0), 0u) << error;
  EXPECT_TRUE(Listing().empty());
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Recording, RecordingEnds,
    ::testing::Values(EndCase{"Esc", {{40, kEsc}}, 200, 0, RunEnd::kEsc, 40},
                      EndCase{"Leave", {}, 200, 30, RunEnd::kLeave, 30},
                      EndCase{"LastFrame", {}, 25, 0, RunEnd::kStop, 25},
                      EndCase{"PastACheck", {{1003, kEsc}}, 2000, 0, RunEnd::kEsc, 1003}),
    [](const auto& info) { return std::string(info.param.name); });

// A file not asked for records nothing: the run goes on the host itself, and keeping is a
// success that writes nothing.
TEST(FileRecordingUnasked, RunsOnTheHostItselfAndWritesNothing) {
  VirtualHost script(3'600'000, 20'000'000, {}, 10);
  OutputFile file;
  FileRecording recording(script, file, kEdition14);
  EXPECT_FALSE(recording.Recording());
  EXPECT_EQ(&recording.RunHost(), &script);
  std::unique_ptr<Demo> demo = CreateDemo(kEdition14, recording.RunHost());
  const RunEnd end = RunDemo(*demo);
  std::string error;
  EXPECT_TRUE(recording.Keep(*demo, end, error));
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace cascadium
