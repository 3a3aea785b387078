// SPDX-License-Identifier: MIT
// What a desktop port is expected to have, on the real program: its command line, a pace a
// person can watch (--fps), the screenshot key, the window's title and smallest size, keys with
// Shift, Ctrl and Alt, and the exit screen on a real terminal after Ctrl+C.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cascadium/version.h"
#include "kit/headless/headless_demo.h"
#include "kit/replay/recording_host.h"
#include "kit/replay/replay_reader.h"
#include "kit/replay/replay_writer.h"
#include "kit/replay/replaying_host.h"
#include "kit/replay/run_digests.h"
#include "hosts/sdl/screenshot.h"
#include "platform/text.h"
#include "shell/overlay.h"
#include "tests/scratch_dir.h"
#include "tests/spawn.h"
#include "tests/window_model.h"
#include "tests/x11_session.h"
#include "kit/still/still.h"

// After gtest, which Xlib's macro None would otherwise break.
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// What --version prints for a program: its name, the project's version and its edition.
std::string VersionLine(const std::string& program, const std::string& edition) {
  return program + " " + std::string(kProjectVersion) + " (" + edition + ")\n";
}
using std::chrono::milliseconds;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}


// ---- The command line, without a display ----

struct CommandLine {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> outHas;  // what standard output must hold
  std::string err;                  // standard error, exactly
};
void PrintTo(const CommandLine& c, std::ostream* os) { *os << c.name; }
class ProgramCommandLine : public ::testing::TestWithParam<CommandLine> {};

TEST_P(ProgramCommandLine, AnswersOrRefusesInOneLine) {
  const CommandLine& c = GetParam();
  std::vector<std::string> argv = {kProgram};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  x11::Child program;
  ASSERT_TRUE(program.Start(argv, x11::DisplayEnvironment()));
  ASSERT_TRUE(program.Finish(milliseconds(5000)));
  EXPECT_EQ(program.Describe(), "exit status " + std::to_string(c.status));
  EXPECT_EQ(program.err, c.err);
  for (const std::string& wanted : c.outHas) {
    EXPECT_NE(program.out.find(wanted), std::string::npos) << wanted << " in:\n" << program.out;
  }
  if (c.outHas.empty()) {
    EXPECT_EQ(program.out, "");
  }
}

std::string Refusal(const std::string& reason) {
  return "cascadium-1.4: " + reason + " (see cascadium-1.4 --help)\n";
}

INSTANTIATE_TEST_SUITE_P(
    Options, ProgramCommandLine,
    ::testing::Values(
        CommandLine{"Help",
                    {"--help"},
                    0,
                    {"Usage: cascadium-1.4 [OPTIONS]", "--fullscreen", "--window WIDTHxHEIGHT",
                     "--fps N", "--vsync", "--screenshot-dir DIR",
                     "--exit-screen auto|terminal|window|none", "--version", "Tab", "F12",
                     "Esc"},
                    ""},
        CommandLine{"Version", {"--version"}, 0, {VersionLine("cascadium-1.4", "edition 1.4")}, ""},
        CommandLine{"Unknown", {"--colour"}, 2, {}, Refusal("unknown option '--colour'")},
        CommandLine{"Stray", {"fast"}, 2, {}, Refusal("unexpected argument 'fast'")},
        CommandLine{"FpsWithoutValue", {"--fps"}, 2, {}, Refusal("--fps needs a value")},
        CommandLine{"FpsNotANumber", {"--fps", "fast"}, 2, {},
                    Refusal("--fps needs a whole number (got 'fast')")},
        CommandLine{"FpsZero", {"--fps", "0"}, 2, {}, Refusal("--fps must be 1 to 10000")},
        CommandLine{"FpsTooMany", {"--fps", "10001"}, 2, {}, Refusal("--fps must be 1 to 10000")},
        CommandLine{"FpsAndVsync", {"--fps", "70", "--vsync"}, 2, {},
                    Refusal("--fps and --vsync do not go together")},
        CommandLine{"WindowMalformed", {"--window", "960*720"}, 2, {},
                    Refusal("--window must be WIDTHxHEIGHT in pixels, as 960x720 (got '960*720')")},
        CommandLine{"WindowTooSmall", {"--window", "319x240"}, 2, {},
                    Refusal("--window must be at least 320x240 (got '319x240')")},
        CommandLine{"ExitScreenElsewhere", {"--exit-screen", "printer"}, 2, {},
                    Refusal("--exit-screen must be auto, terminal, window or none (got "
                            "'printer')")},
        CommandLine{"ExitScreenWithoutPlace", {"--exit-screen"}, 2, {},
                    Refusal("--exit-screen needs a value")},
        CommandLine{"AspectElsewhere", {"--aspect", "16:9"}, 2, {},
                    Refusal("--aspect must be 4:3 or 1:1 (got '16:9')")},
        CommandLine{"EmptyScreenshotDir", {"--screenshot-dir", ""}, 2, {},
                    Refusal("--screenshot-dir needs a directory name (got an empty one)")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- cascadium, which runs an edition's program ----

const std::string kLauncher = std::string(CASCADIUM_PROGRAM_DIR) + "/cascadium";

class LauncherCommandLine : public ::testing::TestWithParam<CommandLine> {};

// The edition's own program answers, or cascadium refuses what it cannot run in one line.
TEST_P(LauncherCommandLine, RunsTheEditionsProgramOrRefusesInOneLine) {
  const CommandLine& c = GetParam();
  std::vector<std::string> argv = {kLauncher};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  x11::Child program;
  ASSERT_TRUE(program.Start(
      argv, x11::Environment({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {})));
  ASSERT_TRUE(program.Finish(milliseconds(5000)));
  EXPECT_EQ(program.Describe(), "exit status " + std::to_string(c.status));
  EXPECT_EQ(program.err, c.err);
  for (const std::string& wanted : c.outHas) {
    EXPECT_NE(program.out.find(wanted), std::string::npos) << wanted << " in:\n" << program.out;
  }
  if (c.outHas.empty()) {
    EXPECT_EQ(program.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, LauncherCommandLine,
    ::testing::Values(
        CommandLine{"TheReferenceEditionByDefault", {"--version"}, 0,
                    {VersionLine("cascadium-1.4", "edition 1.4")}, ""},
        CommandLine{"TheEditionNamed", {"--edition", "1.3", "--version"}, 0,
                    {VersionLine("cascadium-1.3", "edition 1.3")}, ""},
        CommandLine{"TheEditionNamedWithAnEqualsSign", {"--version", "--edition=early"}, 0,
                    {VersionLine("cascadium-early", "the unnumbered edition")}, ""},
        CommandLine{"HelpOfItsOwnAndTheEditions",
                    {"--edition", "1.2", "--help"},
                    0,
                    {"Usage: cascadium [--edition EDITION] [OPTIONS]",
                     "--edition EDITION           1.4, 1.3, 1.2 or early (default 1.4)",
                     "Usage: cascadium-1.2 [OPTIONS]", "--exit-screen"},
                    ""},
        CommandLine{"AnUnknownEdition", {"--edition", "2.0"}, 2, {},
                    "cascadium: --edition must be 1.4, 1.3, 1.2 or early (got '2.0') (see "
                    "cascadium --help)\n"},
        CommandLine{"AnEditionWithoutAName", {"--fullscreen", "--edition"}, 2, {},
                    "cascadium: --edition needs a value (see cascadium --help)\n"},
        CommandLine{"TheEditionsRefusal", {"--edition", "1.2", "--fps", "0"}, 2, {},
                    "cascadium-1.2: --fps must be 1 to 10000 (see cascadium-1.2 --help)\n"},
        CommandLine{"NoDisplayAsTheEditionSaysIt", {"--edition", "1.3"}, 1, {},
                    "cascadium-1.3: no display: set DISPLAY or WAYLAND_DISPLAY to run in a "
                    "window\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Copied away from the editions' programs, it says which one it cannot run.
TEST(Launcher, AwayFromTheEditionsSaysWhichItCannotRun) {
  ScratchDir dir("desktop");
  fs::copy_file(kLauncher, dir.path / "cascadium");
  x11::Child program;
  ASSERT_TRUE(program.Start({(dir.path / "cascadium").string(), "--edition", "1.3"},
                            x11::Environment({}, {})));
  ASSERT_TRUE(program.Finish(milliseconds(5000)));
  EXPECT_EQ(program.Describe(), "exit status 1");
  EXPECT_EQ(program.err, "cascadium: cannot run edition 1.3: " +
                             (dir.path / "cascadium-1.3").string() +
                             ": No such file or directory\n");
  EXPECT_EQ(program.out, "");
}

// ---- F12's picture against the capture tool's ----

// The screenshot and `cascadium-capture --png FILE --scale 4` of the same run are the same
// bytes; the names go on from the highest number taken and never replace a file.
TEST(Screenshot, IsTheCaptureToolsPictureUnderTheNextFreeName) {
  ScratchDir dir("desktop");
  HeadlessDemo run(kEdition14, 3'600'000, 20'000'000, {{3, OrdinaryKey(kTabCode)}});
  run.Frames(40);
  auto screen = std::make_unique<ScreenSnapshot>();
  screen->pixels = run.demo->platform.display.pixels;
  screen->palette = run.demo->platform.display.dac.entries;

  const fs::path taken = dir.path / "cascadium-1.4-0007.png";
  { std::ofstream(taken) << "a picture of the user's"; }
  ScreenshotResult first = SaveScreenshot(*screen, dir.path.string(), "1.4");
  ASSERT_EQ(first.error, "");
  EXPECT_EQ(first.path, (dir.path / "cascadium-1.4-0008.png").string());
  ScreenshotResult second = SaveScreenshot(*screen, dir.path.string(), "1.4");
  EXPECT_EQ(second.path, (dir.path / "cascadium-1.4-0009.png").string());
  EXPECT_EQ(ReadAll(taken).size(), 23u);

  ToolResult tool = RunTool({"--clock", "36000", "--frames", "40", "--keys", "3:tab", "--png",
                             (dir.path / "capture.png").string(), "--scale", "4"},
                            dir.path / "stderr");
  ASSERT_EQ(tool.status, 0) << tool.errors;
  EXPECT_EQ(ReadAll(first.path), ReadAll(dir.path / "capture.png"));
  // Only the pictures and what the test put there: no temporary file stays.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path)) files += entry.is_regular_file();
  EXPECT_EQ(files, 5);
}

// In square pixels F12 saves what the window shows: each screen pixel four by four.
TEST(Screenshot, InSquarePixelsIsTheScreenFourTimesOver) {
  ScratchDir dir("desktop");
  HeadlessDemo run(kEdition14, 3'600'000, 20'000'000, {{3, OrdinaryKey(kTabCode)}});
  run.Frames(40);
  auto screen = std::make_unique<ScreenSnapshot>();
  screen->pixels = run.demo->platform.display.pixels;
  screen->palette = run.demo->platform.display.dac.entries;
  ScreenshotResult saved =
      SaveScreenshot(*screen, dir.path.string(), "1.4", PictureAspect::kSquare);
  ASSERT_EQ(saved.error, "");
  std::string error;
  std::optional<RgbImage> image = ReadPng(saved.path, error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, 1280);
  ASSERT_EQ(image->height, 800);
  const RgbImage plain = ScreenImage(run.demo->platform.display);
  int wrong = 0;
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1280; ++x) {
      for (int c = 0; c < 3; ++c) {
        wrong += image->rgb[(size_t(y) * 1280 + size_t(x)) * 3 + size_t(c)] !=
                 plain.rgb[(size_t(y / 4) * 320 + size_t(x / 4)) * 3 + size_t(c)];
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Screenshot, ADirectoryThatCannotBeWrittenIsSaidAndNothingIsLeft) {
  auto screen = std::make_unique<ScreenSnapshot>();
  ScreenshotResult result = SaveScreenshot(*screen, "/nonexistent-dir", "1.4");
  EXPECT_EQ(result.path, "");
  EXPECT_EQ(result.error,
            "cannot save a screenshot in /nonexistent-dir: No such file or directory");
}

// ---- The real window ----

class DesktopProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(x11::StartScreen(screen_, env_)); }

  void Launch(const std::vector<std::string>& args, x11::Output output = x11::Output::kPipe) {
    std::vector<std::string> argv = {kProgram, "--exit-screen", "terminal"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(program_.Start(argv, env_, output)) << x11::kNoProgramStart;
    window_ = screen_.FindWindow(kTitle, kPatience);
    ASSERT_NE(window_, 0u) << "no window titled " << kTitle << "; " << program_.Describe();
    screen_.Focus(window_);
  }

  // The window pixel at the centre of screen pixel (x, y) in the 960 x 720 window.
  static uint32_t At(const x11::Screenshot& shot, int x, int y) {
    return shot.At(int((x + 0.5) * 3), int((y + 0.5) * 3.6));
  }

  // Whether the window shows `text` on the overlay line `row` as the model draws it: every
  // cell of the text's characters, each pixel the model's colour.
  bool ShowsOverlayLine(const x11::Screenshot& shot, int row, const std::string& text) {
    Display model = ModelScreen();
    SetColours(model, kOverlayColour);
    SetTextCursor(model, row, 5);
    PrintLine(model, text);
    if (shot.width != 960 || shot.height != 720) return false;
    for (int y = (row - 1) * 8; y < row * 8; ++y) {
      for (int x = 32; x < 32 + 8 * static_cast<int>(text.size()); ++x) {
        if (At(shot, x, y) != ModelColour(model, x, y)) return false;
      }
    }
    return true;
  }

  // Waits until the overlay's rate line reads one of `rates`; the one it read, or -1.
  int AwaitRate(std::initializer_list<int> rates, milliseconds patience) {
    const auto deadline = x11::Clock::now() + patience;
    while (x11::Clock::now() < deadline) {
      x11::Screenshot shot = screen_.Take(window_);
      for (int rate : rates) {
        if (ShowsOverlayLine(shot, kRateLineRow, std::to_string(rate) + " FPS  ")) return rate;
      }
      x11::Pause(milliseconds(100));
    }
    return -1;
  }

  void EndByEsc() {
    ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Escape"}));
    ASSERT_TRUE(program_.Finish(milliseconds(5000))) << "the program did not end";
    EXPECT_EQ(program_.Describe(), "exit status 0");
  }

  x11::VirtualScreen screen_;
  std::vector<std::string> env_;
  x11::Child program_;
  Window window_ = 0;
};

// CPU time over wall time, from /proc: user and system ticks of every thread.
double CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
  }
  return ticks;
}

TEST_F(DesktopProgram, FpsSeventyReadsSeventyOrSeventyOneAndSleepsBetweenFrames) {
  ASSERT_NO_FATAL_FAILURE(Launch({"--fps", "70"}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Tab"}));
  const int first = AwaitRate({70, 71}, milliseconds(5000));
  EXPECT_NE(first, -1) << "the overlay never read 70 or 71";

  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double before = CpuTicks(program_.Pid());
  const auto start = x11::Clock::now();
  x11::Pause(milliseconds(10000));
  const double cpu = (CpuTicks(program_.Pid()) - before) / ticksPerSecond;
  const double wall = std::chrono::duration<double>(x11::Clock::now() - start).count();
  const double share = cpu / wall;
  std::printf("--fps 70 under Xvfb: %.2f %% of one core over %.1f s\n", 100 * share, wall);
  EXPECT_LT(share, 0.05);
  EXPECT_NE(AwaitRate({70, 71}, milliseconds(3000)), -1) << "the rate drifted";
  EndByEsc();
}

// Whether the pointer wears a cursor that shows: a hidden one is SDL's blank cursor, every
// pixel of it transparent.
bool CursorShows(::Display* connection) {
  XFixesCursorImage* image = XFixesGetCursorImage(connection);
  if (image == nullptr) return false;
  bool shows = false;
  for (int i = 0; i < int(image->width) * int(image->height) && !shows; ++i) {
    shows = (image->pixels[i] >> 24 & 0xFF) != 0;
  }
  XFree(image);
  return shows;
}

TEST_F(DesktopProgram, TheCursorGoesAfterTwoStillSecondsOverTheWindowAndInFullscreen) {
  int event = 0;
  int error = 0;
  int major = 4;
  int minor = 0;
  ::Display* connection = screen_.Connection();
  ASSERT_TRUE(XFixesQueryExtension(connection, &event, &error) &&
              XFixesQueryVersion(connection, &major, &minor))
      << "the X server has no XFixes to show the cursor";
  ASSERT_NO_FATAL_FAILURE(Launch({"--fps", "60"}));
  // Moves the mouse to and fro for `time`; when it last moved.
  auto moveFor = [&](milliseconds time) {
    const auto end = x11::Clock::now() + time;
    x11::Clock::time_point moved;
    for (int step = 0; x11::Clock::now() < end; ++step) {
      screen_.MovePointer(window_, 300 + step % 2 * 40, 300 + step % 3 * 20);
      moved = x11::Clock::now();
      x11::Pause(milliseconds(50));
    }
    return moved;
  };
  // Waits up to `patience` for the cursor to show or not; how long that took, or -1.
  auto await = [&](bool shows, milliseconds patience, x11::Clock::time_point since) {
    const auto deadline = x11::Clock::now() + patience;
    while (CursorShows(connection) != shows) {
      if (x11::Clock::now() > deadline) return -1.0;
      x11::Pause(milliseconds(20));
    }
    return std::chrono::duration<double>(x11::Clock::now() - since).count();
  };

  // Moving over the window, it shows; still, it stays two seconds and then goes.
  auto still = moveFor(milliseconds(1000));
  EXPECT_NE(await(true, milliseconds(1000), still), -1) << "no cursor while the mouse moves";
  x11::Pause(milliseconds(1000));
  EXPECT_TRUE(CursorShows(connection)) << "gone after one still second";
  const double gone = await(false, milliseconds(5000), still);
  EXPECT_GE(gone, 2.0) << "gone before two still seconds";
  EXPECT_LT(gone, 5.0) << "still there five still seconds on";
  // It comes back with the mouse.
  still = moveFor(milliseconds(300));
  EXPECT_NE(await(true, milliseconds(1000), still), -1) << "not back when the mouse moved";

  // Fullscreen (with no window manager the window covers the display): gone while it moves.
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "F11"}));
  const auto deadline = x11::Clock::now() + kPatience;
  XWindowAttributes attributes{};
  while (XGetWindowAttributes(connection, window_, &attributes) != 0 && attributes.width != 1600 &&
         x11::Clock::now() < deadline) {
    x11::Pause(milliseconds(20));
  }
  ASSERT_EQ(attributes.width, 1600) << "the window did not go fullscreen";
  still = moveFor(milliseconds(300));
  EXPECT_NE(await(false, milliseconds(1000), still), -1) << "a cursor in fullscreen";
  for (int i = 0; i < 10; ++i) {
    moveFor(milliseconds(100));
    EXPECT_FALSE(CursorShows(connection)) << "a cursor in fullscreen while the mouse moves";
  }
  // Back in the window it shows again while the mouse moves.
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "F11"}));
  still = moveFor(milliseconds(500));
  EXPECT_NE(await(true, milliseconds(2000), still), -1) << "no cursor back in the window";
  EndByEsc();
}

// Counts the times the window's picture reaches the X server in `time`: each present of the
// window damages it there, in one rectangle.
int CountPresents(::Display* connection, Window window, milliseconds time) {
  int event = 0;
  int error = 0;
  if (!XDamageQueryExtension(connection, &event, &error)) return -1;
  const Damage damage = XDamageCreate(connection, window, XDamageReportRawRectangles);
  XSync(connection, False);
  XEvent pending;
  while (XPending(connection) > 0) XNextEvent(connection, &pending);  // before the count began
  int presents = 0;
  const auto end = x11::Clock::now() + time;
  while (x11::Clock::now() < end) {
    while (XPending(connection) > 0) {
      XEvent e;
      XNextEvent(connection, &e);
      if (e.type == event + XDamageNotify && !reinterpret_cast<XDamageNotifyEvent&>(e).more) {
        ++presents;
      }
    }
    x11::Pause(milliseconds(2));
  }
  XDamageDestroy(connection, damage);
  XSync(connection, False);
  return presents;
}

// --vsync: one frame per display refresh (Xvfb says no rate, so 60 a second), each frame shown
// once: as many presents as frames. No count may be over; one on a machine busy with other
// work may be short, the program kept off the processor for refreshes on end, so it has three
// counts to show it keeps up.
TEST_F(DesktopProgram, VsyncRunsOneFrameForEachRefreshAndShowsEveryOne) {
  ASSERT_NO_FATAL_FAILURE(Launch({"--vsync"}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Tab"}));
  EXPECT_NE(AwaitRate({60, 61}, milliseconds(5000)), -1) << "the overlay never read 60 or 61";
  bool keptUp = false;
  for (int count = 0; count < 3 && !keptUp; ++count) {
    const int presents = CountPresents(screen_.Connection(), window_, milliseconds(3000));
    ASSERT_NE(presents, -1) << "the X server has no XDamage to count the window's presents";
    std::printf("--vsync under Xvfb: %d presents in 3 s\n", presents);
    EXPECT_LE(presents, 180 + 12) << "more presents than refreshes";
    keptUp = presents >= 180 - 12;
  }
  EXPECT_TRUE(keptUp) << "fewer presents than refreshes in every count";
  EXPECT_NE(AwaitRate({60, 61}, milliseconds(3000)), -1) << "the rate drifted";
  EndByEsc();
}

TEST_F(DesktopProgram, F12SavesNumberedPicturesAndTheRunGoesOn) {
  ScratchDir dir("desktop");
  ASSERT_NO_FATAL_FAILURE(Launch({"--fps", "50", "--screenshot-dir", dir.path.string()}));
  x11::Pause(milliseconds(500));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "F12"}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "F12"}));
  const fs::path one = dir.path / "cascadium-1.4-0001.png";
  const fs::path two = dir.path / "cascadium-1.4-0002.png";
  const auto deadline = x11::Clock::now() + kPatience;
  while (!(fs::exists(two)) && x11::Clock::now() < deadline) x11::Pause(milliseconds(50));
  // F12 is not a key for the demo: Tab after it still toggles the overlay at once.
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Tab"}));
  EXPECT_NE(AwaitRate({50, 51}, milliseconds(5000)), -1);
  EndByEsc();
  EXPECT_EQ(program_.err, "cascadium-1.4: screenshot saved as " + one.string() + "\n" +
                              "cascadium-1.4: screenshot saved as " + two.string() + "\n");
  const std::vector<uint8_t> png = ReadAll(one);
  ASSERT_GT(png.size(), 24u);
  auto be32 = [&](size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
  EXPECT_EQ(be32(16), 1280);
  EXPECT_EQ(be32(20), 960);
}

// A replay's text kept in memory.
struct TextSink final : ReplaySink {
  bool Take(std::string_view piece) override {
    text += piece;
    return true;
  }
  std::string text;
};

// The recorded run played in this process up to the first frame whose picture at the display's
// shape, four times over, is `picture`; the replay of the run up to that frame, or empty when
// no frame shows it.
std::string ReplayUpToThePicture(const std::string& recorded, const RgbImage& picture) {
  Replay replay;
  ReplayError error;
  if (!ReadReplay(recorded, replay, error)) {
    ADD_FAILURE() << "the recording does not read: line " << error.line << ": " << error.message;
    return {};
  }
  ReplayingHost player(replay);
  TextSink sink;
  ReplayWriter writer(sink, *replay.edition);
  RecordingHost recorder(player, writer);
  std::unique_ptr<Demo> demo = CreateDemo(*replay.edition, recorder);
  StartDemo(*demo);
  for (int64_t frame = 1; frame <= replay.end.frames; ++frame) {
    if (StepDemo(*demo) != RunEnd::kRunning && frame < replay.end.frames) break;
    if (DisplayShapeImage(demo->platform.display, 4).rgb == picture.rgb) {
      return sink.text + writer.TextToCome(EndOfDemo(*demo, false));
    }
  }
  ADD_FAILURE() << "no frame of the recorded run shows the screenshot's picture; "
                << player.Divergence();
  return {};
}

// The real window's F12 of a live run against the capture tool: the run is recorded, the
// screenshot's frame found in the recording, and the capture tool's --png --scale 4 of the
// recording cut at that frame is the screenshot byte for byte.
TEST_F(DesktopProgram, F12OfALiveRunIsTheCaptureToolsPictureOfThatFrame) {
  ScratchDir dir("desktop");
  const fs::path recording = dir.path / "run.replay";
  ASSERT_NO_FATAL_FAILURE(Launch({"--fps", "25", "--record", recording.string(),
                                  "--screenshot-dir", dir.path.string()}));
  x11::Pause(milliseconds(800));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "F12"}));
  const fs::path shot = dir.path / "cascadium-1.4-0001.png";
  const auto deadline = x11::Clock::now() + kPatience;
  while (!fs::exists(shot) && x11::Clock::now() < deadline) x11::Pause(milliseconds(20));
  x11::Pause(milliseconds(200));
  EndByEsc();
  ASSERT_TRUE(fs::exists(shot)) << program_.err;

  std::string error;
  const std::optional<RgbImage> picture = ReadPng(shot.string(), error);
  ASSERT_TRUE(picture.has_value()) << error;
  const std::vector<uint8_t> recorded = ReadAll(recording);
  const std::string cut =
      ReplayUpToThePicture(std::string(recorded.begin(), recorded.end()), *picture);
  ASSERT_FALSE(cut.empty());
  const fs::path cutFile = dir.path / "cut.replay";
  { std::ofstream(cutFile, std::ios::binary) << cut; }
  const fs::path capture = dir.path / "capture.png";
  ToolResult tool = RunTool({"--replay", cutFile.string(), "--png", capture.string(), "--scale",
                             "4"},
                            dir.path / "stderr");
  ASSERT_EQ(tool.status, 0) << tool.errors;
  EXPECT_EQ(ReadAll(shot), ReadAll(capture));
}

TEST_F(DesktopProgram, F12IntoADirectoryThatCannotBeWrittenSaysSoAndGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Launch({"--screenshot-dir", "/nonexistent-dir"}));
  x11::Pause(milliseconds(300));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "F12"}));
  const auto deadline = x11::Clock::now() + kPatience;
  while (program_.err.empty() && x11::Clock::now() < deadline) {
    program_.Finish(milliseconds(50));  // collects what has been written so far
  }
  EXPECT_TRUE(program_.Running());
  EndByEsc();
  EXPECT_EQ(program_.err,
            "cascadium-1.4: cannot save a screenshot in /nonexistent-dir: No such file or "
            "directory\n");
}

TEST_F(DesktopProgram, IsTitledWithTheEditionAndAsksForAtLeastTheDisplaysShape) {
  ASSERT_NO_FATAL_FAILURE(Launch({"--window", "640x480"}));
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(screen_.Connection(), window_, &hints, &supplied), 0);
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 320);
  EXPECT_EQ(hints.min_height, 240);
  XWindowAttributes attributes{};
  XGetWindowAttributes(screen_.Connection(), window_, &attributes);
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);
  EndByEsc();
}

// Shift+Tab, Ctrl+Tab and Alt+Tab are keys of their own, as on a PC: none toggles the overlay.
TEST_F(DesktopProgram, TabWithAModifierDoesNotToggleTheOverlay) {
  ASSERT_NO_FATAL_FAILURE(Launch({"--fps", "60"}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Tab"}));
  ASSERT_NE(AwaitRate({60, 61}, milliseconds(5000)), -1);
  for (const char* key : {"shift+Tab", "ctrl+Tab", "alt+Tab", "ctrl+a", "alt+a"}) {
    ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", key}));
  }
  x11::Pause(milliseconds(300));
  EXPECT_NE(AwaitRate({60, 61}, milliseconds(2000)), -1) << "the overlay went away";
  EndByEsc();
}

// Ctrl+C typed on the terminal the program runs in: the terminal echoes ^C where the cursor
// stands, and the exit screen must still start at the first column.
TEST_F(DesktopProgram, AfterAnEchoedCtrlCTheExitScreenStartsAtTheFirstColumn) {
  ASSERT_NO_FATAL_FAILURE(Launch({}, x11::Output::kControllingTerminal));
  x11::Pause(milliseconds(300));
  ASSERT_TRUE(program_.TypeOnTerminal("\x03"));
  ASSERT_TRUE(program_.Finish(milliseconds(5000))) << "the program did not end";
  EXPECT_EQ(program_.Describe(), "exit status 0");
  const std::string screen = ExpectedExitScreen(TextOutput::kTerminal);
  EXPECT_EQ(program_.out, "^C" + screen);
  // The first line as a terminal leaves it: ^C written, back to the first column, the line
  // cleared, then the bar; colours aside, it is the bar alone.
  std::string line;
  size_t column = 0;
  for (size_t i = 0; i < program_.out.size() && program_.out[i] != '\n'; ++i) {
    const char c = program_.out[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\x1b') {
      // A control sequence: ESC [, parameter and intermediate bytes, then one final byte.
      size_t end = i + 1;
      if (end < program_.out.size() && program_.out[end] == '[') ++end;
      while (end < program_.out.size() && program_.out[end] >= 0x20 && program_.out[end] < 0x40) {
        ++end;
      }
      ASSERT_LT(end, program_.out.size()) << "a control sequence without its final byte";
      if (program_.out[end] == 'K') line.resize(column);
      i = end;
    } else {
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  EXPECT_EQ(line, " CASCADIUM v.1.4" + std::string(64, ' '));
}

}  // namespace
}  // namespace cascadium
