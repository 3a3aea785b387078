// SPDX-License-Identifier: MIT
// The real program on a Wayland desktop, as a user of one meets it: under a sway of its own,
// with SDL told to use Wayland, the window shows the capture tool's picture, takes + + Tab
// Space and Esc from the keyboard, shows the exit screen in the window or prints it, goes
// fullscreen and back, saves F12's picture, keeps to the display's refresh with --vsync, and
// ends on the close request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/present/text_picture.h"
#include "kit/still/still.h"
#include "platform/text.h"
#include "shell/overlay.h"
#include "tests/scratch_dir.h"
#include "tests/screen_compare.h"
#include "tests/spawn.h"
#include "tests/wayland_session.h"
#include "tests/window_model.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using wayland::Rect;
using wayland::SwayWindow;
using x11::Screenshot;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A picture file as a screenshot, to be compared the same way.
Screenshot AsScreenshot(const RgbImage& image) {
  Screenshot shot;
  shot.width = image.width;
  shot.height = image.height;
  shot.rgb.resize(size_t(image.width) * size_t(image.height));
  for (size_t i = 0; i < shot.rgb.size(); ++i) {
    shot.rgb[i] = uint32_t(image.rgb[3 * i]) << 16 | uint32_t(image.rgb[3 * i + 1]) << 8 |
                  image.rgb[3 * i + 2];
  }
  return shot;
}

// The words of the recorded run's key and end lines: "+", "tab", ... and the end's key.
std::vector<std::string> RecordedKeys(const std::string& replay) {
  std::vector<std::string> keys;
  std::istringstream lines(replay);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, frame, key;
    words >> kind >> frame >> key;
    if (kind == "key" || kind == "end") keys.push_back(kind == "end" ? "end " + key : key);
  }
  return keys;
}

class WaylandWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = wayland::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(session_.Start(output_), "") << "the Wayland session did not start";
    env_ = session_.ProgramEnvironment();
  }

  // The capture tool's picture of a run of `frames` frames with `keys` typed, 320 x 200.
  ScreenColours CapturePicture(const std::string& keys, int frames) {
    const fs::path png = dir_.path / "capture.png";
    std::vector<std::string> args = {"--clock", "36000",     "--frames", std::to_string(frames),
                                     "--png",   png.string()};
    if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
    const ToolResult tool = RunTool(args, dir_.path / "capture.stderr");
    EXPECT_EQ(tool.status, 0) << tool.errors;
    std::string error;
    const std::optional<RgbImage> image = ReadPng(png.string(), error);
    EXPECT_TRUE(image.has_value()) << error;
    return image ? ColoursOf(*image) : ScreenColours{};
  }

  // The capture tool's picture of the exit screen that Esc leaves, 640 x 400.
  TextPicture CaptureExitScreen() {
    const fs::path png = dir_.path / "text.png";
    const ToolResult tool = RunTool(
        {"--clock", "36000", "--frames", "2", "--keys", "1:esc", "--png-text", png.string()},
        dir_.path / "capture.stderr");
    EXPECT_EQ(tool.status, 0) << tool.errors;
    std::string error;
    const std::optional<RgbImage> image = ReadPng(png.string(), error);
    EXPECT_TRUE(image.has_value()) << error;
    TextPicture picture;
    if (!image) return picture;
    const Screenshot words = AsScreenshot(*image);
    picture.width = words.width;
    picture.height = words.height;
    for (uint32_t word : words.rgb) picture.xrgb.push_back(0xFF000000u | word);
    return picture;
  }

  // Starts `argv` and waits for its window titled `title` to have the keyboard, as a new
  // window gets it.
  void LaunchProgram(const std::vector<std::string>& argv, const std::string& title,
                     x11::Output output = x11::Output::kPipe) {
    ASSERT_TRUE(program_.Start(argv, env_, output)) << x11::kNoProgramStart;
    const int pid = program_.Pid();
    std::optional<SwayWindow> window = session_.FindWindow(
        title, kPatience, [pid](const SwayWindow& w) { return w.pid == pid && w.focused; });
    ASSERT_TRUE(window.has_value())
        << "no window titled " << title << " with the keyboard; " << program_.Describe();
    window_ = *window;
  }

  // Starts the edition 1.4 program with `args` and waits for its window.
  void Launch(const std::vector<std::string>& args, x11::Output output = x11::Output::kPipe) {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    LaunchProgram(argv, kTitle, output);
  }

  // The window as sway has it now, once `wanted` holds; the last seen otherwise.
  bool AwaitWindow(const std::function<bool(const SwayWindow&)>& wanted) {
    const int pid = program_.Pid();
    std::optional<SwayWindow> window = session_.FindWindow(
        kTitle, kPatience, [&](const SwayWindow& w) { return w.pid == pid && wanted(w); });
    if (window) window_ = *window;
    return window.has_value();
  }

  // Screenshots of the window until it shows `model` at `at` (inside the window) outside
  // `skip`, or the patience runs out; the last mismatch (empty on a match).
  std::string AwaitPicture(const Placement& at, const ScreenColours& model,
                           std::initializer_list<SourceRect> skip, Screenshot* last = nullptr) {
    const auto deadline = x11::Clock::now() + kPatience;
    for (;;) {
      const Screenshot shot = session_.Take(window_.content);
      int checked = 0;
      std::string mismatch =
          shot.width == 0 ? "no screenshot" : PictureMismatches(shot, at, model, skip, &checked);
      if (mismatch.empty() && checked < at.width * at.height / 2) mismatch = "too little compared";
      if (last != nullptr) *last = shot;
      if (mismatch.empty() || x11::Clock::now() > deadline) return mismatch;
      x11::Pause(milliseconds(50));
    }
  }

  // The overlay's rate line as the model draws `text` on it.
  static Display RateLine(const std::string& text) {
    Display model = ModelScreen();
    SetColours(model, kOverlayColour);
    SetTextCursor(model, kRateLineRow, 5);
    PrintLine(model, text);
    return model;
  }

  // Whether the window, with the picture at `at`, shows cells `first` to `last` (counted from
  // 0) of the rate line as `model` has them: each pixel at its centre the model's colour.
  static bool ShowsCells(const Screenshot& shot, const Placement& at, const Display& model,
                         int first, int last) {
    for (int y = (kRateLineRow - 1) * 8; y < kRateLineRow * 8; ++y) {
      for (int x = 32 + 8 * first; x < 32 + 8 * (last + 1); ++x) {
        const int wx = at.x + int((x + 0.5) * at.width / kScreenWidth);
        const int wy = at.y + int((y + 0.5) * at.height / kScreenHeight);
        if (wx >= shot.width || wy >= shot.height) return false;
        if (shot.At(wx, wy) != ModelColour(model, x, y)) return false;
      }
    }
    return true;
  }

  // The rate the overlay shows, read digit by digit against the font and then checked whole
  // ("N FPS  "); -1 when the line reads no rate.
  static int ReadRate(const Screenshot& shot, const Placement& at) {
    static const std::vector<Display> digits = [] {
      std::vector<Display> models;
      for (char d = '0'; d <= '9'; ++d) models.push_back(RateLine(std::string(6, d)));
      return models;
    }();
    std::string number;
    for (int cell = 0; cell < 6; ++cell) {
      int found = -1;
      for (int d = 0; d < 10 && found < 0; ++d) {
        if (ShowsCells(shot, at, digits[size_t(d)], cell, cell)) found = d;
      }
      if (found < 0) break;
      number += char('0' + found);
    }
    if (number.empty()) return -1;
    const std::string text = number + " FPS  ";
    return ShowsCells(shot, at, RateLine(text), 0, int(text.size()) - 1) ? std::stoi(number) : -1;
  }

  // Waits until the overlay's rate line reads a rate from `low` to `high`; the one it read, or
  // -1.
  int AwaitRate(const Placement& at, int low, int high) {
    const auto deadline = x11::Clock::now() + kPatience;
    while (x11::Clock::now() < deadline) {
      const int rate = ReadRate(session_.Take(window_.content), at);
      if (rate >= low && rate <= high) return rate;
      x11::Pause(milliseconds(100));
    }
    return -1;
  }

  void Type(std::initializer_list<std::string_view> keys) {
    ASSERT_TRUE(session_.Keys().Type(keys)) << "the keys could not be typed";
  }

  void ExpectEnd(const std::string& out) {
    ASSERT_TRUE(program_.Finish(milliseconds(5000))) << "the program did not end";
    EXPECT_EQ(program_.Describe(), "exit status 0");
    EXPECT_EQ(program_.out, out);
    EXPECT_EQ(program_.err, "");
  }

  wayland::OutputShape output_;
  wayland::Session session_;
  std::vector<std::string> env_;
  x11::Child program_;
  SwayWindow window_;
  ScratchDir dir_{"wayland"};
};

constexpr Placement kWhole960{0, 0, 960, 720};

// ---- The picture and the keys ----

// SDL draws through its own choice of renderer unless the user names one; either way the
// window shows the same picture.
struct DrawingCase {
  const char* name;
  const char* renderDriver;  // SDL_RENDER_DRIVER, or none
};
void PrintTo(const DrawingCase& c, std::ostream* os) {
  *os << c.name;
}

class WaylandDrawing : public WaylandWindow, public ::testing::WithParamInterface<DrawingCase> {};

TEST_P(WaylandDrawing, ShowsTheCapturePictureTakesTheKeysAndEndsOnEsc) {
  if (GetParam().renderDriver != nullptr) {
    env_.push_back(std::string("SDL_RENDER_DRIVER=") + GetParam().renderDriver);
  }
  const fs::path recording = dir_.path / "run.replay";
  ASSERT_NO_FATAL_FAILURE(Launch({"--exit-screen", "terminal", "--record", recording.string()}));
  // Named for its desktop entry, which gives the window its icon on a Wayland desktop.
  EXPECT_EQ(window_.appId, "cascadium-1.4");
  EXPECT_EQ(window_.content.width, 960);
  EXPECT_EQ(window_.content.height, 720);
  ASSERT_EQ(AwaitPicture(kWhole960, CapturePicture("", 2), {kFlowWindow}), "");

  // + + then Tab: the overlay shows the new count, as the capture tool's run with those keys.
  Type({"plus", "plus", "Tab"});
  ASSERT_EQ(AwaitPicture(kWhole960, CapturePicture("1:+,2:+,3:tab", 4), {kFlowWindow, kRateLine}),
            "");
  // Unpaced, the demo runs far faster than the display refreshes.
  const int unthrottled = AwaitRate(kWhole960, 62, 999999);
  EXPECT_NE(unthrottled, -1) << "the overlay never read more frames a second than refreshes";
  std::printf("[ figures ] unthrottled under sway: the overlay read %d frames a second\n",
              unthrottled);
  Type({"space"});
  Type({"Escape"});
  ExpectEnd(ExpectedExitScreen(TextOutput::kPlain));
  // The run saw the keys in the order typed, and ended on the Esc.
  const std::vector<std::string> keys = RecordedKeys(ReadText(recording));
  EXPECT_EQ(keys, (std::vector<std::string>{"+", "+", "tab", "space", "esc", "end esc"}));
  EXPECT_FALSE(session_.FindWindow(kTitle, milliseconds(0)).has_value()) << "the window stayed";
}

INSTANTIATE_TEST_SUITE_P(Ways, WaylandDrawing,
                         ::testing::Values(DrawingCase{"SdlsRenderer", nullptr},
                                           DrawingCase{"SoftwareRenderer", "software"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Every program ----

// A Wayland desktop finds a window's icon and name through its app id, the name of the desktop
// entry: each program's window carries its own, started by its name or through cascadium.
struct ProgramCase {
  const char* name;
  std::vector<std::string> argv;  // after the program's folder
  const char* title;
  const char* appId;
};
void PrintTo(const ProgramCase& c, std::ostream* os) {
  *os << c.name;
}

class WaylandProgram : public WaylandWindow, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(WaylandProgram, IsNamedForItsDesktopEntryAndEndsOnEsc) {
  const ProgramCase& c = GetParam();
  std::vector<std::string> argv = c.argv;
  argv[0] = std::string(CASCADIUM_PROGRAM_DIR) + "/" + argv[0];
  argv.insert(argv.end(), {"--exit-screen", "none"});
  ASSERT_NO_FATAL_FAILURE(LaunchProgram(argv, c.title));
  EXPECT_EQ(window_.appId, c.appId);
  Type({"Escape"});
  ExpectEnd("");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WaylandProgram,
    ::testing::Values(ProgramCase{"Edition14", {"cascadium-1.4"}, "Cascadium 1.4", "cascadium-1.4"},
                      ProgramCase{"Edition13", {"cascadium-1.3"}, "Cascadium 1.3", "cascadium-1.3"},
                      ProgramCase{"Edition12", {"cascadium-1.2"}, "Cascadium 1.2", "cascadium-1.2"},
                      ProgramCase{
                          "EarlyEdition", {"cascadium-early"}, "Cascadium", "cascadium-early"},
                      ProgramCase{"Edition12ThroughCascadium",
                                  {"cascadium", "--edition", "1.2"},
                                  "Cascadium 1.2",
                                  "cascadium-1.2"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The window's size ----

// The compositor sizes the window as its user wants: a floating window resized, or the window
// tiled, as sway does by default, to cover the output. The picture keeps the display's shape,
// centred with black bars.
struct SizeCase {
  const char* name;
  const char* command;  // what the user has sway do to the window
  int width, height;    // the window's size then
  Placement at;         // the picture in it, worked out by hand
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class WaylandSize : public WaylandWindow, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WaylandSize, KeepsTheDisplaysShapeAtTheSizeTheCompositorGives) {
  const SizeCase& c = GetParam();
  const ScreenColours model = CapturePicture("", 2);
  ASSERT_NO_FATAL_FAILURE(Launch({"--exit-screen", "terminal"}));
  ASSERT_EQ(AwaitPicture(kWhole960, model, {kFlowWindow}), "");
  ASSERT_TRUE(session_.Command("[con_id=" + std::to_string(window_.id) + "] " + c.command));
  ASSERT_TRUE(AwaitWindow([&](const SwayWindow& w) {
    return w.content.width == c.width && w.content.height == c.height;
  })) << "the window is "
      << window_.content.width << "x" << window_.content.height;
  EXPECT_EQ(AwaitPicture(c.at, model, {kFlowWindow}), "");
  Type({"Escape"});
  ExpectEnd(ExpectedExitScreen(TextOutput::kPlain));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WaylandSize,
    ::testing::Values(
        SizeCase{"ResizedWide", "resize set 1200 600", 1200, 600, {200, 0, 800, 600}},
        SizeCase{"ResizedTall", "resize set 700 900", 700, 900, {0, 187, 700, 525}},
        // no smaller than the window asks for
        SizeCase{"ResizedBelowTheSmallest", "resize set 200 100", 320, 240, {0, 0, 320, 240}},
        SizeCase{"Tiled", "floating disable", 1280, 960, {0, 0, 1280, 960}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A scaled output ----

// On an output of scale 2 the window asks for its size in the desktop's units and draws at the
// output's pixels, not a smaller picture the compositor enlarges: a 500 x 400 window is 1000 x
// 800 pixels, where the largest whole scale of square pixels is 3 (960 x 600, centred), where
// in the desktop's units it would be 1.
class WaylandScaledOutput : public WaylandWindow {
 protected:
  WaylandScaledOutput() { output_ = {1920, 1440, 2}; }
};

TEST_F(WaylandScaledOutput, DrawsThePictureAtTheOutputsPixels) {
  ASSERT_NO_FATAL_FAILURE(
      Launch({"--exit-screen", "terminal", "--window", "500x400", "--aspect", "1:1", "--integer"}));
  EXPECT_EQ(window_.content.width, 500);
  EXPECT_EQ(window_.content.height, 400);
  Screenshot shot;
  const std::string mismatch =
      AwaitPicture({20, 100, 960, 600}, CapturePicture("", 2), {kFlowWindow}, &shot);
  EXPECT_EQ(shot.width, 1000);
  EXPECT_EQ(shot.height, 800);
  EXPECT_EQ(mismatch, "");
  Type({"Escape"});
  ExpectEnd(ExpectedExitScreen(TextOutput::kPlain));
}

// ---- The exit screen ----

enum class Dismissal { kKey, kCloseButton };

struct ShownCase {
  const char* name;
  const char* place;  // --exit-screen: auto picks the window, standard output a pipe
  const char* size;   // --window
  Placement at;       // the 4:3 place in the window, worked out by hand
  Dismissal dismissal;
};
void PrintTo(const ShownCase& c, std::ostream* os) {
  *os << c.name;
}

class WaylandExitScreen : public WaylandWindow, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(WaylandExitScreen, ShowsTheCapturePictureInTheWindowUntilDismissedThenPrintsIt) {
  const ShownCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Launch({"--exit-screen", c.place, "--window", c.size}));
  const TextPicture picture = CaptureExitScreen();
  Type({"Escape"});
  const auto deadline = x11::Clock::now() + kPatience;
  std::string mismatch;
  do {
    x11::Pause(milliseconds(50));
    mismatch = ExitScreenMismatches(session_.Take(window_.content), picture, c.at);
  } while (!mismatch.empty() && x11::Clock::now() < deadline);
  ASSERT_EQ(mismatch, "") << "the window does not show the exit screen";
  // It stays until the user dismisses it: nothing has been printed yet.
  x11::Pause(milliseconds(300));
  EXPECT_TRUE(program_.Running()) << program_.Describe();
  if (c.dismissal == Dismissal::kKey) {
    Type({"a"});
  } else {
    ASSERT_TRUE(session_.AskToClose(window_));
  }
  ExpectEnd(ExpectedExitScreen(TextOutput::kPlain));
  EXPECT_FALSE(session_.FindWindow(kTitle, milliseconds(0)).has_value()) << "the window stayed";
}

INSTANTIATE_TEST_SUITE_P(
    Places, WaylandExitScreen,
    ::testing::Values(
        ShownCase{"WindowUntilAKey", "window", "960x720", {0, 0, 960, 720}, Dismissal::kKey},
        ShownCase{"AutoWithAPipeUntilTheCloseButton",
                  "auto",
                  "640x480",
                  {0, 0, 640, 480},
                  Dismissal::kCloseButton},
        ShownCase{"WindowWithBarsLeftAndRight",
                  "window",
                  "1000x600",
                  {100, 0, 800, 600},
                  Dismissal::kKey}),
    [](const auto& info) { return std::string(info.param.name); });

// --exit-screen terminal, or auto with a terminal: the window closes after Esc and the text
// goes to the terminal, in its colours.
TEST_F(WaylandWindow, TheTerminalPlaceClosesTheWindowAndPrintsTheExitScreen) {
  ASSERT_NO_FATAL_FAILURE(Launch({"--exit-screen", "terminal"}, x11::Output::kTerminal));
  ASSERT_EQ(AwaitPicture(kWhole960, CapturePicture("", 2), {kFlowWindow}), "");
  Type({"Escape"});
  ExpectEnd(ExpectedExitScreen(TextOutput::kTerminal));
  EXPECT_FALSE(session_.FindWindow(kTitle, milliseconds(0)).has_value()) << "the window stayed";
}

// ---- Closing ----

// The compositor's close request during the run ends it as Esc does: the frame completed, the
// window gone at once, the exit screen printed.
struct CloseCase {
  const char* name;
  const char* place;  // --exit-screen
  x11::Output output;
  TextOutput printed;
};
void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name;
}

class WaylandClose : public WaylandWindow, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WaylandClose, EndsTheRunAndPrintsTheExitScreen) {
  const CloseCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Launch({"--exit-screen", c.place}, c.output));
  ASSERT_EQ(AwaitPicture(kWhole960, CapturePicture("", 2), {kFlowWindow}), "");
  ASSERT_TRUE(session_.AskToClose(window_));
  ExpectEnd(ExpectedExitScreen(c.printed));
  EXPECT_FALSE(session_.FindWindow(kTitle, milliseconds(0)).has_value()) << "the window stayed";
}

INSTANTIATE_TEST_SUITE_P(Places, WaylandClose,
                         ::testing::Values(CloseCase{"OnATerminal", "terminal",
                                                     x11::Output::kTerminal, TextOutput::kTerminal},
                                           CloseCase{"WithTheExitScreenInTheWindow", "window",
                                                     x11::Output::kPipe, TextOutput::kPlain}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The compositor going away ----

// sway ending under the running window is no request of the user's: the program says so in one
// line and ends with status 1, printing no exit screen, and leaves no part of its recording.
class WaylandGoesAway : public WaylandWindow, public ::testing::WithParamInterface<int> {};

TEST_P(WaylandGoesAway, SaysSoInOneLineAndEndsWithStatusOne) {
  const fs::path recording = dir_.path / "run.replay";
  ASSERT_NO_FATAL_FAILURE(Launch({"--exit-screen", "terminal", "--record", recording.string()}));
  ASSERT_EQ(AwaitPicture(kWhole960, CapturePicture("", 2), {kFlowWindow}), "");
  ASSERT_TRUE(session_.End(GetParam())) << "sway did not end";
  ASSERT_TRUE(program_.Finish(milliseconds(5000))) << "the program did not end";
  EXPECT_EQ(program_.Describe(), "exit status 1");
  EXPECT_EQ(program_.err, "cascadium-1.4: the display went away\n");
  EXPECT_EQ(program_.out, "");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_.path)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("capture", 0) != 0) left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{}) << "a recording was left";
}

INSTANTIATE_TEST_SUITE_P(Endings, WaylandGoesAway, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "Terminated" : "Killed");
                         });

// ---- Fullscreen ----

// F11 or --fullscreen: the window covers the output, the picture at its 4:3 fit with black
// bars where the output is wider, and F11 gives the window back at its size.
struct FullscreenCase {
  const char* name;
  wayland::OutputShape output;
  bool fromTheStart;  // --fullscreen, else F11 once the window shows
  Placement at;       // the picture on the output, worked out by hand
};
void PrintTo(const FullscreenCase& c, std::ostream* os) {
  *os << c.name;
}

class WaylandFullscreen : public WaylandWindow,
                          public ::testing::WithParamInterface<FullscreenCase> {
 protected:
  WaylandFullscreen() { output_ = GetParam().output; }
};

TEST_P(WaylandFullscreen, CoversTheOutputWithThePictureAndComesBack) {
  const FullscreenCase& c = GetParam();
  const ScreenColours model = CapturePicture("", 2);
  std::vector<std::string> args = {"--exit-screen", "terminal"};
  if (c.fromTheStart) args.push_back("--fullscreen");
  ASSERT_NO_FATAL_FAILURE(Launch(args));
  if (!c.fromTheStart) {
    ASSERT_EQ(AwaitPicture(kWhole960, model, {kFlowWindow}), "");
    Type({"F11"});
  }
  const Rect whole{0, 0, c.output.width, c.output.height};
  ASSERT_TRUE(AwaitWindow([&](const SwayWindow& w) {
    return w.fullscreen && w.content.x == 0 && w.content.y == 0 && w.content.width == whole.width &&
           w.content.height == whole.height;
  })) << "the window did not cover the output";
  ASSERT_EQ(AwaitPicture(c.at, model, {kFlowWindow}), "");

  Type({"F11"});
  ASSERT_TRUE(AwaitWindow([](const SwayWindow& w) {
    return !w.fullscreen && w.content.width == 960 && w.content.height == 720;
  })) << "the window did not come back at its size";
  ASSERT_EQ(AwaitPicture(kWhole960, model, {kFlowWindow}), "");
  Type({"Escape"});
  ExpectEnd(ExpectedExitScreen(TextOutput::kPlain));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WaylandFullscreen,
    ::testing::Values(
        FullscreenCase{"F11OnAFourByThreeOutput", {1280, 960, 1}, false, {0, 0, 1280, 960}},
        FullscreenCase{"F11OnAWideOutput", {1600, 900, 1}, false, {200, 0, 1200, 900}},
        FullscreenCase{"FromTheStartOnAWideOutput", {1600, 900, 1}, true, {200, 0, 1200, 900}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- F12 ----

// F12 saves the picture the window shows, the display's shape four times over: the capture
// tool's --png --scale 4 of the same screen, outside what the clock changes; the run goes on.
TEST_F(WaylandWindow, F12SavesTheCapturePictureAndTheRunGoesOn) {
  ASSERT_NO_FATAL_FAILURE(
      Launch({"--exit-screen", "terminal", "--screenshot-dir", dir_.path.string()}));
  const ScreenColours model = CapturePicture("", 2);
  ASSERT_EQ(AwaitPicture(kWhole960, model, {kFlowWindow}), "");
  Type({"F12"});
  const fs::path saved = dir_.path / "cascadium-1.4-0001.png";
  const auto deadline = x11::Clock::now() + kPatience;
  while (!fs::exists(saved) && x11::Clock::now() < deadline) x11::Pause(milliseconds(20));
  // F12 is not a key for the demo: Tab after it still toggles the overlay.
  Type({"Tab"});
  EXPECT_NE(AwaitRate(kWhole960, 1, 999999), -1) << "Tab after F12 showed no overlay";
  Type({"Escape"});
  ASSERT_TRUE(program_.Finish(milliseconds(5000))) << "the program did not end";
  EXPECT_EQ(program_.Describe(), "exit status 0");
  EXPECT_EQ(program_.err, "cascadium-1.4: screenshot saved as " + saved.string() + "\n");
  std::string error;
  const std::optional<RgbImage> picture = ReadPng(saved.string(), error);
  ASSERT_TRUE(picture.has_value()) << error;
  ASSERT_EQ(picture->width, 1280);
  ASSERT_EQ(picture->height, 960);
  int checked = 0;
  EXPECT_EQ(
      PictureMismatches(AsScreenshot(*picture), {0, 0, 1280, 960}, model, {kFlowWindow}, &checked),
      "");
  EXPECT_GT(checked, 1280 * 960 / 2);
}

// ---- --vsync ----

// One frame for each refresh of the output (sway's headless output refreshes 60 times a
// second): the overlay reads no more than that, where the unpaced run reads tens of thousands.
TEST_F(WaylandWindow, VsyncKeepsToTheOutputsRefresh) {
  ASSERT_NO_FATAL_FAILURE(Launch({"--exit-screen", "terminal", "--vsync"}));
  ASSERT_EQ(AwaitPicture(kWhole960, CapturePicture("", 2), {kFlowWindow}), "");
  Type({"Tab"});
  const int rate = AwaitRate(kWhole960, 1, 999999);
  std::printf("[ figures ] --vsync under sway: the overlay read %d frames a second\n", rate);
  EXPECT_GE(rate, 20) << "frames do not keep coming";
  EXPECT_LE(rate, 61) << "more frames than refreshes";
  Type({"Escape"});
  ExpectEnd(ExpectedExitScreen(TextOutput::kPlain));
}

}  // namespace
}  // namespace cascadium
