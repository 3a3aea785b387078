// SPDX-License-Identifier: MIT
// The real program in a real window under Xvfb, pushed hard and given the environments a user
// can give it by mistake: keys faster than its frames, storms of resizes and fullscreen
// toggles, SIGTERM in a storm on a terminal, a display that cannot be reached or goes away,
// and a standard output that cannot take the exit screen.
#include <gtest/gtest.h>

// Built only with the window programs, whose place the build gives.
#ifdef CASCADIUM_PROGRAM_PATH

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/window_model.h"
#include "tests/x11_session.h"

namespace cascadium {
namespace {

using std::chrono::milliseconds;
using x11::Screenshot;

constexpr milliseconds kEnding(5000);     // how long an ending may take before it is a hang

// What differs from run to run: the flow window, and the rate line of the overlay.
bool Varies(int x, int y) {
  const bool flowWindow = x >= 181 && x <= 252 && y >= 25 && y <= 176;
  const bool rateLine = x < 180 && y >= 168 && y <= 175;
  return flowWindow || rateLine;
}

// Every other source pixel against the window pixel at its centre in a window of `width` x
// `height`, of the display's 4:3 shape, so the picture fills it; no neighbour blends in at a
// centre. Empty when all match.
std::string SceneMismatches(const Screenshot& shot, const Display& model, int width,
                            int height) {
  if (shot.width != width || shot.height != height) {
    return "the window is " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
  }
  const double across = width / double(kScreenWidth);
  const double down = height / double(kScreenHeight);
  std::ostringstream report;
  int mismatches = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (Varies(x, y)) continue;
      const uint32_t got = shot.At(int((x + 0.5) * across), int((y + 0.5) * down));
      const uint32_t want = ModelColour(model, x, y);
      if (got != want && ++mismatches <= 5) {
        report << std::hex << " (" << std::dec << x << ", " << y << ") shows " << std::hex << got
               << ", not " << want << ";";
      }
    }
  }
  if (mismatches == 0) return {};
  return std::to_string(mismatches) + " pixels differ:" + report.str();
}

// xdotool arguments for keys that are no command: extended keys and ordinary keys outside the
// set, as key names, `rounds` times over. No F11, which toggles fullscreen, and no F12, which
// saves a screenshot.
std::vector<std::string> OtherKeys(int rounds) {
  const std::vector<std::string> names = {
      "Left", "Up",  "Right", "Down", "Home", "End", "Prior", "Next",   "Insert",    "Delete",
      "F1",   "F2",  "F5",    "F10",  "F9",   "a",   "Z",     "Return", "BackSpace", "KP_Up"};
  std::vector<std::string> argv = {"key", "--delay", "0"};
  for (int i = 0; i < rounds; ++i) argv.insert(argv.end(), names.begin(), names.end());
  return argv;
}

// A long text of letters and digits, none of them a command.
std::string OtherText(int length) {
  const std::string pangram = "TheQuickBrownFoxJumpsOverTheLazyDog0123456789";
  std::string text;
  while (int(text.size()) < length) text += pangram;
  return text.substr(0, size_t(length));
}

class StressedWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(x11::StartScreen(screen_, env_)); }

  // Starts the program and waits until its window shows the scene; `stdoutFd` as for
  // x11::Output::kGiven.
  void Launch(x11::Output output, int stdoutFd = -1) {
    ASSERT_TRUE(program_.Start({kProgram, "--exit-screen", "terminal"}, env_, output, stdoutFd))
        << x11::kNoProgramStart;
    window_ = screen_.FindWindow(kTitle, kPatience);
    ASSERT_NE(window_, 0u) << "no window titled " << kTitle << "; program " << program_.Describe();
    ASSERT_EQ(AwaitScene(std::nullopt), "");
    screen_.Focus(window_);
  }

  // Takes screenshots until the window, of the default size unless said, shows the model's
  // scene, or the patience runs out; returns the last mismatch (empty on a match).
  std::string AwaitScene(std::optional<int> overlayCount, milliseconds patience = kPatience,
                         int width = 960, int height = 720) {
    const Display model = ModelScreen(overlayCount);
    const auto deadline = x11::Clock::now() + patience;
    for (;;) {
      Screenshot shot = screen_.Take(window_);
      std::string mismatch =
          shot.width == 0 ? "no screenshot" : SceneMismatches(shot, model, width, height);
      if (mismatch.empty() || x11::Clock::now() > deadline) return mismatch;
      x11::Pause(milliseconds(50));
    }
  }

  void ExpectCleanEnd(TextOutput output) {
    ASSERT_TRUE(program_.Finish(kEnding)) << "the program did not end";
    EXPECT_EQ(program_.Describe(), "exit status 0");
    EXPECT_EQ(program_.out, ExpectedExitScreen(output));
    EXPECT_EQ(program_.err, "");
  }

  x11::VirtualScreen screen_;
  std::vector<std::string> env_;
  x11::Child program_;
  Window window_ = 0;
};

TEST_F(StressedWindow, KeysFasterThanFramesFillTheQueueTheRestIsDroppedAndItRunsOn) {
  ASSERT_NO_FATAL_FAILURE(Launch(x11::Output::kPipe));
  // Down to 50 particles, a key at a time, and the overlay on to show the count.
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"type", "--delay", "20", "--", "----------"}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Tab"}));
  ASSERT_EQ(AwaitScene(50), "");

  // With the program stopped, every key of the burst waits for it at once: twenty + first,
  // then thousands of letters, digits, extended and other keys. The queue takes fifteen and
  // drops the rest, so the count rises by 15 * 50, not to its top of 1000.
  program_.Signal(SIGSTOP);
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"type", "--delay", "0", std::string(20, '+')}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"type", "--delay", "0", OtherText(2000)}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, OtherKeys(75)));
  screen_.Sync();
  program_.Signal(SIGCONT);
  EXPECT_EQ(AwaitScene(800), "");

  // The same while it runs: nothing changes, and the window keeps up.
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"type", "--delay", "0", OtherText(2000)}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, OtherKeys(75)));
  EXPECT_EQ(AwaitScene(800), "");

  // It still takes keys one by one: down to 50 again. Minus keys are sent until the count
  // shows it, since those typed while the queue is still full of the burst are dropped.
  std::string atFifty = "not tried";
  for (int round = 0; round < 5 && !atFifty.empty(); ++round) {
    ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"type", "--delay", "10", "--", std::string(20, '-')}));
    atFifty = AwaitScene(50, milliseconds(2000));
  }
  EXPECT_EQ(atFifty, "");

  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Escape"}));
  ExpectCleanEnd(TextOutput::kPlain);
}

TEST_F(StressedWindow, ResizeAndFullscreenStormsLeaveItShowingTheSceneAndEndingOnEsc) {
  ASSERT_NO_FATAL_FAILURE(Launch(x11::Output::kPipe));

  // Hundreds of sizes in a row, from a single pixel to far beyond the screen, without waiting.
  const int sizes[][2] = {{1, 1},     {1200, 600}, {2, 3000}, {3000, 2},   {333, 777},
                          {4000, 3000}, {640, 480}, {17, 5},   {1600, 1200}, {961, 719}};
  for (int i = 0; i < 400; ++i) screen_.Resize(window_, sizes[i % 10][0], sizes[i % 10][1]);
  screen_.Sync();
  screen_.MoveResize(window_, 0, 0, 960, 720);
  EXPECT_EQ(AwaitScene(std::nullopt), "");

  // Fullscreen, with no window manager to grant it: the window covers the 1600 x 1200 screen
  // itself, and goes back to where it was.
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "F11"}));
  EXPECT_EQ(AwaitScene(std::nullopt, kPatience, 1600, 1200), "");
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "alt+Return"}));
  EXPECT_EQ(AwaitScene(std::nullopt), "");

  // Toggled on and off by both keys, one press at a time, an even count: the window ends as
  // it started.
  for (int i = 0; i < 12; ++i) {
    ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "F11"}));
    ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "alt+Return"}));
  }
  EXPECT_EQ(AwaitScene(std::nullopt), "");

  // Then hundreds in a burst. SDL takes a press that follows the release of the same key
  // within 2 ms for the key held down, and a held toggle toggles once, so which way the burst
  // leaves the window is not known: either way it shows the scene at its size.
  std::vector<std::string> burst = {"key", "--delay", "0"};
  for (int i = 0; i < 100; ++i) burst.insert(burst.end(), {"F11", "alt+Return"});
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, burst));
  std::string settled = AwaitScene(std::nullopt, milliseconds(2000));
  if (!settled.empty()) settled = AwaitScene(std::nullopt, kPatience, 1600, 1200);
  EXPECT_EQ(settled, "");

  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Escape"}));
  ExpectCleanEnd(TextOutput::kPlain);
}

TEST_F(StressedWindow, SigtermInAKeyStormOnATerminalLeavesTheTerminalUsable) {
  ASSERT_NO_FATAL_FAILURE(Launch(x11::Output::kTerminal));
  x11::Child storm;
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  std::vector<std::string> keys = OtherKeys(300);
  argv.insert(argv.end(), keys.begin(), keys.end());
  ASSERT_TRUE(storm.Start(argv, env_, x11::Output::kDiscard));
  x11::Pause(milliseconds(200));
  EXPECT_TRUE(storm.Running()) << "the storm was over before the signal";
  program_.Signal(SIGTERM);

  // The whole exit screen, and at its end the colours reset and the cursor shown.
  ExpectCleanEnd(TextOutput::kTerminal);
  const std::string restored = "\x1b[0m\x1b[?25h";
  ASSERT_GE(program_.out.size(), restored.size());
  EXPECT_EQ(program_.out.substr(program_.out.size() - restored.size()), restored);
}

struct DisplayLossCase {
  const char* name;
  int signal;  // what ends the X server
};

void PrintTo(const DisplayLossCase& c, std::ostream* os) {
  *os << c.name;
}

class DisplayGoesAway : public StressedWindow,
                        public ::testing::WithParamInterface<DisplayLossCase> {};

TEST_P(DisplayGoesAway, SaysSoInOneLineAndEndsWithStatusOne) {
  ASSERT_NO_FATAL_FAILURE(Launch(x11::Output::kPipe));
  ASSERT_TRUE(screen_.End(GetParam().signal)) << "Xvfb did not end";
  ASSERT_TRUE(program_.Finish(kEnding)) << "the program did not end";
  EXPECT_EQ(program_.Describe(), "exit status 1");
  EXPECT_EQ(program_.err, "cascadium-1.4: the display went away\n");
  EXPECT_EQ(program_.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayGoesAway,
                         ::testing::Values(DisplayLossCase{"ServerTerminated", SIGTERM},
                                           DisplayLossCase{"ServerKilled", SIGKILL}),
                         [](const ::testing::TestParamInfo<DisplayLossCase>& info) {
                           return std::string(info.param.name);
                         });

struct UnreachableCase {
  const char* name;
  std::string display;
};

void PrintTo(const UnreachableCase& c, std::ostream* os) {
  *os << c.name;
}

class UnreachableDisplay : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableDisplay, SaysWhichDisplayInOneLine) {
  const UnreachableCase& c = GetParam();
  std::vector<std::string> env =
      x11::DisplayEnvironment({"DISPLAY=" + c.display}, x11::RuntimeDir::kRemoved);
  x11::Child program;
  ASSERT_TRUE(program.Start({kProgram}, env));
  ASSERT_TRUE(program.Finish(kEnding));
  EXPECT_EQ(program.Describe(), "exit status 1");
  EXPECT_EQ(program.err, "cascadium-1.4: cannot reach the display named by DISPLAY=" + c.display +
                             "\n");
  EXPECT_EQ(program.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreachableDisplay,
                         ::testing::Values(UnreachableCase{"NoServerThere", ":4093"},
                                           UnreachableCase{"NotADisplayName", "nowhere"}),
                         [](const ::testing::TestParamInfo<UnreachableCase>& info) {
                           return std::string(info.param.name);
                         });

// A pipe filled to the brim without blocking here, so that the program's writes block; false
// when there is none.
bool FullPipe(int& reader, int& writer) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  reader = ends[0];
  writer = ends[1];
  fcntl(writer, F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(writer, block.data(), block.size()) > 0) {
  }
  fcntl(writer, F_SETFL, 0);
  return true;
}

enum class Stdout { kClosed, kFullDevice, kReaderGone, kFullPipeReaderLeaves };

struct StdoutCase {
  const char* name;
  Stdout stdoutIs;
  const char* why;
};

void PrintTo(const StdoutCase& c, std::ostream* os) {
  *os << c.name;
}

class UnprintableExitScreen : public StressedWindow,
                              public ::testing::WithParamInterface<StdoutCase> {};

TEST_P(UnprintableExitScreen, RunsThenSaysWhyInOneLineWithStatusOne) {
  const StdoutCase& c = GetParam();
  int given = -1;  // closed
  int reader = -1;
  if (c.stdoutIs == Stdout::kFullDevice) {
    given = open("/dev/full", O_WRONLY);
    ASSERT_GE(given, 0);
  } else if (c.stdoutIs == Stdout::kReaderGone) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    given = ends[1];
  } else if (c.stdoutIs == Stdout::kFullPipeReaderLeaves) {
    ASSERT_TRUE(FullPipe(reader, given));
  }
  ASSERT_NO_FATAL_FAILURE(Launch(x11::Output::kGiven, given));
  if (given >= 0) close(given);

  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Escape"}));
  if (reader >= 0) {
    // The window has gone and the exit screen waits for room in the pipe; then its reader
    // goes away.
    EXPECT_TRUE(program_.AwaitSystemCall(SYS_write, STDOUT_FILENO, kPatience))
        << "the program is not writing to the full pipe; " << program_.Describe();
    close(reader);
  }
  ASSERT_TRUE(program_.Finish(kEnding)) << "the program did not end";
  EXPECT_EQ(program_.Describe(), "exit status 1");
  EXPECT_EQ(program_.err, std::string("cascadium-1.4: cannot print the exit screen: ") + c.why + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnprintableExitScreen,
    ::testing::Values(
        StdoutCase{"Closed", Stdout::kClosed, "standard output is closed"},
        StdoutCase{"FullDevice", Stdout::kFullDevice, "No space left on device"},
        StdoutCase{"ReaderGone", Stdout::kReaderGone, "nothing reads standard output"},
        StdoutCase{"FullPipeReaderLeaves", Stdout::kFullPipeReaderLeaves,
                   "nothing reads standard output"}),
    [](const ::testing::TestParamInfo<StdoutCase>& info) { return std::string(info.param.name); });

// A full pipe whose reader stays and never reads holds the exit screen, as it would hold any
// program's output; SIGTERM then ends the program at once.
TEST_F(StressedWindow, AFullPipeThatNobodyReadsHoldsTheExitScreenUntilSigterm) {
  int reader = -1;
  int writer = -1;
  ASSERT_TRUE(FullPipe(reader, writer));
  ASSERT_NO_FATAL_FAILURE(Launch(x11::Output::kGiven, writer));
  close(writer);
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Escape"}));
  EXPECT_TRUE(program_.AwaitSystemCall(SYS_write, STDOUT_FILENO, kPatience))
      << "the program is not writing to the full pipe; " << program_.Describe();
  program_.Signal(SIGTERM);
  ASSERT_TRUE(program_.Finish(kEnding)) << "the program did not end";
  EXPECT_EQ(program_.Describe(), "killed by signal " + std::to_string(SIGTERM));
  EXPECT_EQ(program_.err, "");
  close(reader);
}

}  // namespace
}  // namespace cascadium

#endif  // CASCADIUM_PROGRAM_PATH
