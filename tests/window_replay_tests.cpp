// SPDX-License-Identifier: MIT
// A window run recorded with --record and replayed by the capture tool: the keys of a storm
// (more than the queue holds, + past the top, Tab, Space), the real clock, and each way the
// window ends. The replay checks out, prints the exit screen the window printed and ends in the
// state whose hashes the window wrote.
#include <gtest/gtest.h>

// Built only with the window programs, whose place the build gives.
#ifdef CASCADIUM_PROGRAM_PATH

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "tests/scratch_dir.h"
#include "tests/spawn.h"
#include "tests/window_model.h"
#include "tests/x11_session.h"
#include "kit/digest/sha256.h"
#include "kit/still/still.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Sha256OfFile(const fs::path& path) {
  const std::string bytes = ReadText(path);
  return DigestHex(Sha256Of({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

// The field after `name` on the end line.
std::string EndField(const std::string& text, const std::string& name) {
  size_t line = text.rfind("\nend ");
  if (line == std::string::npos) return {};
  std::string end = text.substr(line + 1);
  size_t at = end.find(" " + name + " ");
  if (at == std::string::npos) return {};
  at += name.size() + 2;
  return end.substr(at, end.find_first_of(" \n", at) - at);
}

int CountLines(const std::string& text, const std::string& start) {
  int count = 0;
  for (size_t at = text.find("\n" + start); at != std::string::npos;
       at = text.find("\n" + start, at + 1)) {
    ++count;
  }
  return count;
}

// The exit screen of a 4000-byte text dump, as the window prints it on a pipe.
std::string ExitScreenOf(const std::string& dump) {
  HeadlessDemo model(kEdition14, 0, 20'000'000, {{1, OrdinaryKey(kEscCode)}});
  model.Frame();
  Display& display = model.demo->platform.display;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextMaxColumns; ++column) {
      const size_t at = static_cast<size_t>(((row - 1) * kTextMaxColumns + column - 1) * 2);
      TextCellAt(display, row, column) = {static_cast<uint8_t>(dump[at]),
                                          static_cast<uint8_t>(dump[at + 1])};
    }
  }
  return RenderTextScreen(display.text, TextOutput::kPlain);
}

enum class Ending { kEsc, kSigterm, kSigint, kSighup, kCloseButton };

struct EndingCase {
  const char* name;
  Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowRecording : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(x11::StartScreen(screen_, env_)); }

  x11::VirtualScreen screen_;
  std::vector<std::string> env_;
  ScratchDir scratch_{"window-replay"};
  const fs::path dir_ = scratch_.path;
};

class RecordedWindow : public WindowRecording, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(RecordedWindow, ReplaysByteForByteWithTheSameExitScreenAndEndHashes) {
  const fs::path recording = dir_ / "window.replay";
  x11::Child program;
  ASSERT_TRUE(program.Start(
      {kProgram, "--exit-screen", "terminal", "--record", recording.string()}, env_,
      x11::Output::kPipe))
      << x11::kNoProgramStart;
  const Window window = screen_.FindWindow(kTitle, kPatience);
  ASSERT_NE(window, 0u) << "no window titled " << kTitle << "; program " << program.Describe();
  screen_.Focus(window);

  // With the program stopped, a burst waits for it whole: thirty + (the count tops out at 1000
  // after ten), Tab, Space and a run of letters, far more than the fifteen the queue holds.
  program.Signal(SIGSTOP);
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"type", "--delay", "0", std::string(30, '+')}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "--delay", "0", "Tab", "space"}));
  ASSERT_NO_FATAL_FAILURE(
      x11::Type(env_, {"type", "--delay", "0", "thequickbrownfoxjumpsoverthelazydog"}));
  screen_.Sync();
  program.Signal(SIGCONT);
  // Then keys as a fast typist gives them, for a couple of seconds while it runs.
  ASSERT_NO_FATAL_FAILURE(
      x11::Type(env_, {"type", "--delay", "15", "--", "+-+-+ +-+-+-+ -+-+ +-+-+-+ -+-+"}));
  ASSERT_NO_FATAL_FAILURE(
      x11::Type(env_, {"key", "--delay", "100", "Tab", "space", "Tab", "Up", "F1"}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"type", "--delay", "15", "--", "---------+++++++++ +"}));

  bool byEsc = false;
  switch (GetParam().ending) {
    case Ending::kEsc:
      ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Escape"}));
      byEsc = true;
      break;
    case Ending::kSigterm:
      program.Signal(SIGTERM);
      break;
    case Ending::kSigint:
      program.Signal(SIGINT);
      break;
    case Ending::kSighup:
      program.Signal(SIGHUP);
      break;
    case Ending::kCloseButton:
      screen_.AskToClose(window);
      break;
  }
  ASSERT_TRUE(program.Finish(milliseconds(5000))) << "the program did not end";
  ASSERT_EQ(program.Describe(), "exit status 0") << program.err;
  EXPECT_EQ(program.err, "");
  EXPECT_EQ(program.out, ExpectedExitScreen(TextOutput::kPlain));

  // The file is in place whole and nothing else is left beside it.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path());
  ASSERT_EQ(left, std::vector<fs::path>{recording});
  const std::string recorded = ReadText(recording);
  ASSERT_EQ(recorded.substr(0, 31), "cascadium-replay 1\nedition 1.4\n");
  EXPECT_EQ(EndField(recorded, "esc"), byEsc ? "yes" : "no");
  // The storm was more than the queue holds: fewer keys entered it than were typed.
  const int keysTyped = 30 + 2 + 35 + 31 + 5 + 20 + (byEsc ? 1 : 0);
  const int keysEntered = CountLines(recorded, "key ");
  EXPECT_GT(keysEntered, 20);
  EXPECT_LT(keysEntered, keysTyped);
  EXPECT_GT(CountLines(recorded, "check "), 0) << "a run of seconds has thousands of frames";

  ToolResult replayed =
      RunTool({"--replay", recording.string(), "--dump-text", (dir_ / "text").string(),
               "--dump-buffer", (dir_ / "buffer").string(), "--dump-particles",
               (dir_ / "particles").string(), "--dump-screen", (dir_ / "screen").string()},
              dir_ / "stderr");
  ASSERT_EQ(replayed.status, 0) << replayed.errors;
  EXPECT_EQ(replayed.errors, "");
  EXPECT_EQ(ExitScreenOf(ReadText(dir_ / "text")), program.out);
  EXPECT_EQ(Sha256OfFile(dir_ / "buffer"), EndField(recorded, "flow"));
  EXPECT_EQ(Sha256OfFile(dir_ / "particles"), EndField(recorded, "particles"));
  EXPECT_EQ(Sha256OfFile(dir_ / "screen"), EndField(recorded, "screen"));
#if CASCADIUM_VIDEO
  // The window's run, of thousands of frames, as a lossless video of every 100th and the one
  // that read Esc: its last frame is the replay's picture of that frame.
  if (!byEsc) return;
  const fs::path video = dir_ / "run.mkv";
  const fs::path picture = dir_ / "last.png";
  for (const fs::path& output : {video, picture}) {
    const ToolResult drawn =
        output == video ? RunTool({"--replay", recording.string(), "--video", output.string(),
                                   "--video-every", "100"},
                                  dir_ / "stderr")
                        : RunTool({"--replay", recording.string(), "--png", output.string()},
                                  dir_ / "stderr");
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
  }
  SpawnOptions toFile;
  toFile.output = ChildOutput::kFile;
  toFile.outputFile = dir_ / "frames.rgb";
  const ToolResult decoded =
      WaitForTool(StartTool(CASCADIUM_FFMPEG_PATH,
                            {"-v", "error", "-i", video.string(), "-f", "rawvideo", "-pix_fmt",
                             "rgb24", "-"},
                            dir_ / "ffmpeg-stderr", toFile));
  ASSERT_EQ(decoded.status, 0) << decoded.errors;
  std::string error;
  const std::optional<RgbImage> last = ReadPng(picture.string(), error);
  ASSERT_TRUE(last) << error;
  const std::string frames = ReadText(dir_ / "frames.rgb");
  ASSERT_GE(frames.size(), last->rgb.size());
  EXPECT_EQ(frames.size() % last->rgb.size(), 0u);
  EXPECT_TRUE(frames.substr(frames.size() - last->rgb.size()) ==
              std::string(last->rgb.begin(), last->rgb.end()))
      << "the video's last frame";
#endif
}

INSTANTIATE_TEST_SUITE_P(Endings, RecordedWindow,
                         ::testing::Values(EndingCase{"Esc", Ending::kEsc},
                                           EndingCase{"Sigterm", Ending::kSigterm},
                                           EndingCase{"Sigint", Ending::kSigint},
                                           EndingCase{"Sighup", Ending::kSighup},
                                           EndingCase{"CloseButton", Ending::kCloseButton}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                           return std::string(info.param.name);
                         });

// The display going away ends the program at once: the recording under way goes with it,
// and nothing is left beside its name.
TEST_F(WindowRecording, LeavesNoFileWhenTheDisplayGoesAway) {
  x11::Child program;
  ASSERT_TRUE(program.Start({kProgram, "--record", (dir_ / "lost.replay").string()}, env_,
                            x11::Output::kPipe))
      << x11::kNoProgramStart;
  ASSERT_NE(screen_.FindWindow(kTitle, kPatience), 0u) << "program " << program.Describe();
  ASSERT_FALSE(fs::is_empty(dir_)) << "the recording is written as the run goes";
  ASSERT_TRUE(screen_.End(SIGKILL)) << "Xvfb did not end";
  ASSERT_TRUE(program.Finish(milliseconds(5000))) << "the program did not end";
  EXPECT_EQ(program.Describe(), "exit status 1");
  EXPECT_EQ(program.err, "cascadium-1.4: the display went away\n");
  EXPECT_TRUE(fs::is_empty(dir_));
}

// A recording that outgrows the size limit (`ulimit -f`) is a failed write, as a full disk is:
// the run goes on to its end, then one line and status 2, and nothing is left.
TEST_F(WindowRecording, OutgrowingTheFileSizeLimitIsAWriteErrorWithNothingLeft) {
  const fs::path recording = dir_ / "limited.replay";
  x11::Child program;
  // bash counts `ulimit -f` in kilobytes: the recording stops at 1024 bytes.
  ASSERT_TRUE(program.Start({"/bin/bash", "-c", "ulimit -f 1 && exec \"$0\" \"$@\"", kProgram,
                             "--record", recording.string()},
                            env_, x11::Output::kPipe))
      << x11::kNoProgramStart;
  ASSERT_NE(screen_.FindWindow(kTitle, kPatience), 0u) << "program " << program.Describe();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto full = [&] {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.file_size() >= 1024) return true;
    }
    return false;
  };
  while (!full() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.Finish(milliseconds(5000))) << "the program did not end";
  EXPECT_EQ(program.Describe(), "exit status 2") << program.err;
  EXPECT_EQ(program.err, "cascadium-1.4: cannot write " + recording.string() + ": File too large\n");
  EXPECT_EQ(program.out, ExpectedExitScreen(TextOutput::kPlain));
  EXPECT_TRUE(fs::is_empty(dir_));
}

struct UnwritableCase {
  const char* name;
  std::string path;
  std::string why;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) {
  *os << c.name;
}

class UnwritableRecording : public ::testing::TestWithParam<UnwritableCase> {};

// Said before the window opens: without a display to open it on, the recording is what the
// program names, with the status of a bad command line, not the status of a missing display.
TEST_P(UnwritableRecording, IsSaidInOneLineBeforeTheWindowOpens) {
  x11::Child program;
  ASSERT_TRUE(program.Start({kProgram, "--record", GetParam().path},
                            x11::DisplayEnvironment({}, x11::RuntimeDir::kRemoved)));
  ASSERT_TRUE(program.Finish(milliseconds(5000)));
  EXPECT_EQ(program.Describe(), "exit status 2");
  EXPECT_EQ(program.err,
            "cascadium-1.4: cannot write " + GetParam().path + ": " + GetParam().why + "\n");
  EXPECT_EQ(program.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableRecording,
    ::testing::Values(UnwritableCase{"NoSuchDirectory", "/nonexistent-dir/run.replay",
                                     "No such file or directory"},
                      UnwritableCase{"ADirectory", "/tmp", "Is a directory"},
                      UnwritableCase{"ADevice", "/dev/null", "not a regular file"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace cascadium

#endif  // CASCADIUM_PROGRAM_PATH
