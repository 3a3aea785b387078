// SPDX-License-Identifier: MIT
// The real program in a real window under Xvfb, as a user meets it: what the window shows,
// the keys typed into it, and the ways it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "platform/text.h"
#include "tests/screen_compare.h"
#include "tests/window_model.h"
#include "tests/x11_session.h"

namespace cascadium {
namespace {

using std::chrono::milliseconds;
using x11::Blue;
using x11::Green;
using x11::Red;
using x11::Screenshot;

// Takes screenshots until the picture matches the model, or the patience runs out; returns the
// last mismatch report (empty on a match).
std::string AwaitPicture(x11::VirtualScreen& screen, Window window, const Placement& at,
                         const Display& model, std::initializer_list<SourceRect> skip,
                         Screenshot& shot) {
  const auto deadline = x11::Clock::now() + kPatience;
  std::string mismatch;
  for (;;) {
    shot = screen.Take(window);
    int checked = 0;
    mismatch = shot.width == 0 ? "no screenshot"
                               : PictureMismatches(shot, at, ColoursOf(model), skip, &checked);
    if (mismatch.empty() && checked < at.width * at.height / 2) mismatch = "too little compared";
    if (mismatch.empty() || x11::Clock::now() > deadline) return mismatch;
    x11::Pause(milliseconds(50));
  }
}

// The window pixel at the centre of source pixel (x, y).
uint32_t WindowPixel(const Screenshot& shot, const Placement& at, int x, int y) {
  return shot.At(at.x + int((x + 0.5) * at.width / kScreenWidth),
                 at.y + int((y + 0.5) * at.height / kScreenHeight));
}

std::string Hex(uint32_t c) {
  std::ostringstream s;
  s << std::hex << c;
  return s.str();
}

class ProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(x11::StartScreen(screen_, env_)); }

  // Starts the program and waits until its window shows the first frames.
  void Launch(x11::Output output) {
    ASSERT_TRUE(program_.Start({kProgram, "--exit-screen", "terminal"}, env_, output))
        << x11::kNoProgramStart;
    window_ = screen_.FindWindow(kTitle, kPatience);
    ASSERT_NE(window_, 0u) << "no window titled " << kTitle << "; program " << program_.Describe();
    Screenshot shot;
    ASSERT_EQ(
        AwaitPicture(screen_, window_, kDefault, model_, {kFlowWindow}, shot),
        "");
  }

  void ExpectCleanEnd(TextOutput output) {
    ASSERT_TRUE(program_.Finish(milliseconds(5000))) << "the program did not end";
    EXPECT_EQ(program_.Describe(), "exit status 0");
    EXPECT_EQ(program_.out, ExpectedExitScreen(output));
    EXPECT_EQ(program_.err, "");
  }

  static constexpr Placement kDefault{0, 0, 960, 720};

  x11::VirtualScreen screen_;
  std::vector<std::string> env_;
  x11::Child program_;
  Window window_ = 0;
  const Display model_ = ModelScreen();
};

// The window draws into its own surface unless the user names a renderer; either way it shows
// the same picture.
struct Drawing {
  const char* name;
  const char* renderDriver;  // SDL_RENDER_DRIVER, or none
};

void PrintTo(const Drawing& d, std::ostream* os) {
  *os << d.name;
}

class ProgramDrawing : public ProgramWindow, public ::testing::WithParamInterface<Drawing> {
 protected:
  void SetUp() override {
    ProgramWindow::SetUp();
    if (GetParam().renderDriver == nullptr) return;
    env_ = x11::DisplayEnvironment(
        {"DISPLAY=" + screen_.Name(), std::string("SDL_RENDER_DRIVER=") + GetParam().renderDriver});
  }
};

TEST_P(ProgramDrawing, ShowsTheScreenInTheDisplaysShapeTakesKeysAndEndsOnEsc) {
  ASSERT_NO_FATAL_FAILURE(Launch(x11::Output::kPipe));
  const Display& model = model_;

  // The default window: 960 x 720, no bars; each pixel 3 wide and 3.6 tall.
  Screenshot shot;
  ASSERT_EQ(AwaitPicture(screen_, window_, kDefault, model, {kFlowWindow}, shot), "");
  // The band, row by row through v * 255 / 63: row 101 is colour 2 (0, 0, 1), row 148 colour 96
  // (24, 32, 48), and the frame colour 32 is (8, 10, 16).
  EXPECT_EQ(Hex(WindowPixel(shot, kDefault, 10, 101)), Hex(0x000004));
  EXPECT_EQ(Hex(WindowPixel(shot, kDefault, 10, 148)), Hex(0x6181C2));
  EXPECT_EQ(Hex(WindowPixel(shot, kDefault, 180, 60)), Hex(0x202840));
  for (int y = 101; y <= 139; ++y) {
    EXPECT_EQ(Hex(WindowPixel(shot, kDefault, 300, y)), Hex(ModelColour(model, 300, y))) << "row " << y;
  }

  // A wide window: the picture keeps its shape, 800 x 600, with black bars left and right.
  screen_.MoveResize(window_, 0, 0, 1200, 600);
  constexpr Placement kWide{200, 0, 800, 600};
  ASSERT_EQ(AwaitPicture(screen_, window_, kWide, model, {kFlowWindow}, shot), "");
  // The band's 48 rows stand 48 * 1.2 of the 320 columns' width: pixels 1.2 times as tall.
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    if (shot.At(kWide.x + 20, y) != 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  EXPECT_NEAR(double(bottom - top + 1) / kWide.width, 48 * 1.2 / 320, 0.005);
  EXPECT_EQ(shot.At(kWide.x - 1, 400), 0u);
  EXPECT_EQ(shot.At(kWide.x + kWide.width, 400), 0u);
  EXPECT_NE(shot.At(kWide.x, 400), 0u);
  EXPECT_NE(shot.At(kWide.x + kWide.width - 1, 400), 0u);
  screen_.MoveResize(window_, 0, 0, 960, 720);
  ASSERT_EQ(AwaitPicture(screen_, window_, kDefault, model, {kFlowWindow}, shot), "");

  // + then Tab: the overlay appears in colour 128 below the band and shows the new count.
  screen_.Focus(window_);
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"type", "--delay", "100", "+"}));
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Tab"}));
  Display withOverlay = model;
  SetColours(withOverlay, kOverlayColour);
  SetTextCursor(withOverlay, kCountLineRow, 5);
  PrintLine(withOverlay, "550 Particles  ");
  ASSERT_EQ(AwaitPicture(screen_, window_, kDefault, withOverlay, {kFlowWindow, kRateLine}, shot),
            "");
  // The top bar of the 5 in "550" is light blue 31, 41, 63 shown as 125, 165, 255.
  int lightBlue = 0;
  for (int y = 160; y < 168; ++y) {
    for (int x = 32; x < 56; ++x) lightBlue += WindowPixel(shot, kDefault, x, y) == 0x7DA5FF;
  }
  EXPECT_GT(lightBlue, 10);
  // The rate line holds a number of frames a second in the same colour.
  int rateMarks = 0;
  for (int x = 32; x < 150; ++x) rateMarks += WindowPixel(shot, kDefault, x, 171) == 0x7DA5FF;
  EXPECT_GT(rateMarks, 0);

  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Escape"}));
  ExpectCleanEnd(TextOutput::kPlain);
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramDrawing,
                         ::testing::Values(Drawing{"OwnSurface", nullptr},
                                           Drawing{"SoftwareRenderer", "software"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --aspect and --integer: the same picture, in square pixels or at a whole-number scale, centred
// with black bars; on the window's own surface and through the renderer alike.
struct ShapeCase {
  const char* name;
  std::vector<std::string> args;
  const char* renderDriver;  // SDL_RENDER_DRIVER, or none
  Placement at;              // worked out by hand
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgramShape : public ProgramWindow, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ProgramShape, ShowsThePictureInTheShapeChosen) {
  const ShapeCase& c = GetParam();
  if (c.renderDriver != nullptr) env_.push_back(std::string("SDL_RENDER_DRIVER=") + c.renderDriver);
  std::vector<std::string> argv = {kProgram, "--exit-screen", "terminal"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  ASSERT_TRUE(program_.Start(argv, env_, x11::Output::kPipe)) << x11::kNoProgramStart;
  window_ = screen_.FindWindow(kTitle, kPatience);
  ASSERT_NE(window_, 0u) << "no window titled " << kTitle << "; program " << program_.Describe();
  Screenshot shot;
  EXPECT_EQ(AwaitPicture(screen_, window_, c.at, model_, {kFlowWindow}, shot), "");
  screen_.Focus(window_);
  ASSERT_NO_FATAL_FAILURE(x11::Type(env_, {"key", "Escape"}));
  ExpectCleanEnd(TextOutput::kPlain);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ProgramShape,
    ::testing::Values(
        ShapeCase{"SquarePixels", {"--aspect", "1:1", "--window", "1000x500"}, nullptr,
                  {100, 0, 800, 500}},
        ShapeCase{"SquarePixelsThroughTheRenderer", {"--aspect", "1:1", "--window", "960x720"},
                  "software", {0, 60, 960, 600}},
        ShapeCase{"TheDisplaysShapeByName", {"--aspect", "4:3", "--window", "1200x600"}, nullptr,
                  {200, 0, 800, 600}},
        ShapeCase{"WholeScale", {"--integer", "--window", "1000x800"}, nullptr,
                  {20, 40, 960, 720}},
        ShapeCase{"WholeScaleInSquarePixels",
                  {"--aspect", "1:1", "--integer", "--window", "1000x800"}, "software",
                  {20, 100, 960, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Ending { kCloseButton, kSigterm, kSigint, kSighup };

struct EndingCase {
  const char* name;
  Ending ending;
  x11::Output output;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgramEnding : public ProgramWindow, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ProgramEnding, CompletesTheFrameClosesTheWindowAndPrintsTheExitScreen) {
  const EndingCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Launch(c.output));
  switch (c.ending) {
    case Ending::kCloseButton:
      screen_.AskToClose(window_);
      break;
    case Ending::kSigterm:
      program_.Signal(SIGTERM);
      break;
    case Ending::kSigint:
      program_.Signal(SIGINT);
      break;
    case Ending::kSighup:
      program_.Signal(SIGHUP);
      break;
  }
  ExpectCleanEnd(c.output == x11::Output::kTerminal ? TextOutput::kTerminal : TextOutput::kPlain);
  if (c.output == x11::Output::kTerminal) {
    // The title bar, yellow on blue across all 80 columns.
    // From the first column of a cleared line, the title bar yellow on blue across all 80.
    const std::string bar =
        "\r\x1b[K\x1b[0;93;44m CASCADIUM v.1.4" + std::string(64, ' ') + "\x1b[0m\r\n";
    EXPECT_EQ(program_.out.substr(0, bar.size()), bar);
  } else {
    EXPECT_EQ(program_.out.substr(0, 17), " CASCADIUM v.1.4\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ProgramEnding,
    ::testing::Values(EndingCase{"CloseButtonOnATerminal", Ending::kCloseButton,
                                 x11::Output::kTerminal},
                      EndingCase{"Sigterm", Ending::kSigterm, x11::Output::kPipe},
                      EndingCase{"Sigint", Ending::kSigint, x11::Output::kPipe},
                      EndingCase{"Sighup", Ending::kSighup, x11::Output::kPipe}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

struct NoWindowCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> extraEnv;
  int status;
  std::string err;
};

void PrintTo(const NoWindowCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgramWithoutWindow : public ::testing::TestWithParam<NoWindowCase> {};

TEST_P(ProgramWithoutWindow, SaysWhyInOneLineAndShowsNothing) {
  const NoWindowCase& c = GetParam();
  std::vector<std::string> env = x11::DisplayEnvironment({}, x11::RuntimeDir::kRemoved);
  env.insert(env.end(), c.extraEnv.begin(), c.extraEnv.end());
  std::vector<std::string> argv = {kProgram};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  x11::Child program;
  ASSERT_TRUE(program.Start(argv, env));
  ASSERT_TRUE(program.Finish(milliseconds(5000)));
  EXPECT_EQ(program.Describe(), "exit status " + std::to_string(c.status));
  EXPECT_EQ(program.err, c.err);
  EXPECT_EQ(program.out, "");
}

const std::string kNoDisplay =
    "cascadium-1.4: no display: set DISPLAY or WAYLAND_DISPLAY to run in a window\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramWithoutWindow,
    ::testing::Values(NoWindowCase{"NoDisplay", {}, {}, 1, kNoDisplay},
                      // with a runtime directory SDL looks for Wayland there, and finds none
                      NoWindowCase{
                          "NoDisplayNoCompositor", {}, {"XDG_RUNTIME_DIR=/tmp"}, 1, kNoDisplay},
                      // an option it does not know is said before any window is looked for
                      NoWindowCase{"UnknownOption",
                                   {"--fullscreen", "--colour", "3"},
                                   {},
                                   2,
                                   "cascadium-1.4: unknown option '--colour' (see cascadium-1.4 "
                                   "--help)\n"}),
    [](const ::testing::TestParamInfo<NoWindowCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace cascadium
