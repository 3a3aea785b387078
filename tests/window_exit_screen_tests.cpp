// SPDX-License-Identifier: MIT
// The exit screen where the user can see it: after Esc the real program under Xvfb shows the
// 80 x 25 text screen in its window, stretched to the window's 4:3 place, until a key, a click
// or the close button; or closes the window and prints it, or shows nothing, as --exit-screen
// says. The standard output gets the text in every place but none.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/headless/headless_demo.h"
#include "kit/present/text_picture.h"
#include "platform/text.h"
#include "tests/screen_compare.h"
#include "tests/window_model.h"
#include "tests/x11_session.h"

namespace cascadium {
namespace {

using std::chrono::milliseconds;

// The text screen the run leaves after Esc, as the headless model of the same run leaves it.
TextState ModelExitText() {
  HeadlessDemo model(kEdition14, 0, 20'000'000, {{1, OrdinaryKey(kEscCode)}});
  model.Frame();
  return model.demo->platform.display.text;
}

enum class Dismissal { kKey, kClick, kCloseButton };

struct ShownCase {
  const char* name;
  const char* place;         // --exit-screen: auto picks the window, standard output a pipe
  const char* renderDriver;  // SDL_RENDER_DRIVER; null for the window's own surface
  int width, height;         // --window
  int placeX, placeY, placeWidth, placeHeight;  // the 4:3 place, worked out by hand
  Dismissal dismissal;
};
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ExitScreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_.Start(milliseconds(5000))) << x11::kNoVirtualScreen;
    env_ = x11::Environment({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"},
                            {"DISPLAY=" + screen_.Name()});
  }

  void Launch(const std::vector<std::string>& args, x11::Output output) {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(program_.Start(argv, env_, output)) << x11::kNoProgramStart;
    window_ = screen_.FindWindow(kTitle, kPatience);
    ASSERT_NE(window_, 0u) << "no window titled " << kTitle << "; " << program_.Describe();
    screen_.Focus(window_);
  }

  void Type(const std::vector<std::string>& xdotool) { x11::Type(env_, xdotool); }

  void ExpectEnd(const std::string& out) {
    ASSERT_TRUE(program_.Finish(milliseconds(5000))) << "the program did not end";
    EXPECT_EQ(program_.Describe(), "exit status 0");
    EXPECT_EQ(program_.out, out);
    EXPECT_EQ(program_.err, "");
  }

  x11::VirtualScreen screen_;
  std::vector<std::string> env_;
  x11::Child program_;
  Window window_ = 0;
};

class ExitScreenShown : public ExitScreenWindow,
                        public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ExitScreenShown, InTheWindowUntilDismissedThenPrinted) {
  const ShownCase& c = GetParam();
  if (c.renderDriver != nullptr) env_.push_back(std::string("SDL_RENDER_DRIVER=") + c.renderDriver);
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  ASSERT_NO_FATAL_FAILURE(
      Launch({"--exit-screen", c.place, "--window", size}, x11::Output::kPipe));
  ASSERT_NO_FATAL_FAILURE(Type({"key", "Escape"}));

  const TextPicture picture = DrawTextScreen(ModelExitText(), 1);
  const auto deadline = x11::Clock::now() + kPatience;
  std::string mismatch;
  do {
    x11::Pause(milliseconds(50));
    mismatch = ExitScreenMismatches(screen_.Take(window_), picture,
                                    Placement{c.placeX, c.placeY, c.placeWidth, c.placeHeight});
  } while (!mismatch.empty() && x11::Clock::now() < deadline);
  ASSERT_EQ(mismatch, "") << "the window does not show the exit screen";
  // It stays until the user dismisses it: nothing has been printed yet.
  EXPECT_TRUE(program_.Running()) << program_.Describe();

  switch (c.dismissal) {
    case Dismissal::kKey:
      ASSERT_NO_FATAL_FAILURE(Type({"key", "a"}));
      break;
    case Dismissal::kClick:
      screen_.MovePointer(window_, c.width / 2, c.height / 2);
      ASSERT_NO_FATAL_FAILURE(Type({"click", "1"}));
      break;
    case Dismissal::kCloseButton:
      screen_.AskToClose(window_);
      break;
  }
  ExpectEnd(ExpectedExitScreen(TextOutput::kPlain));
  EXPECT_EQ(screen_.FindWindow(kTitle, milliseconds(0)), 0u) << "the window is still open";
}

INSTANTIATE_TEST_SUITE_P(
    Places, ExitScreenShown,
    ::testing::Values(
        ShownCase{"AutoWithAPipeUntilAKey", "auto", nullptr, 640, 480, 0, 0, 640, 480,
                  Dismissal::kKey},
        ShownCase{"WindowUntilAClick", "window", nullptr, 640, 480, 0, 0, 640, 480,
                  Dismissal::kClick},
        ShownCase{"WindowUntilTheCloseButton", "window", nullptr, 640, 480, 0, 0, 640, 480,
                  Dismissal::kCloseButton},
        ShownCase{"BarsLeftAndRightOnTheOwnSurface", "window", nullptr, 1000, 480, 180, 0, 640,
                  480, Dismissal::kKey},
        ShownCase{"BarsAboveAndBelowThroughTheRenderer", "window", "software", 640, 600, 0, 60,
                  640, 480, Dismissal::kKey},
        ShownCase{"StretchedLargerThroughTheRenderer", "auto", "software", 960, 720, 0, 0, 960,
                  720, Dismissal::kClick}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the window does not keep the exit screen: the program ends right after Esc.
struct NotShownCase {
  const char* name;
  std::vector<std::string> args;
  x11::Output output;
  std::optional<TextOutput> printed;  // how the text arrives; none for no text at all
};
void PrintTo(const NotShownCase& c, std::ostream* os) { *os << c.name; }

class ExitScreenNotShown : public ExitScreenWindow,
                           public ::testing::WithParamInterface<NotShownCase> {};

TEST_P(ExitScreenNotShown, EndsAfterEscWithTheTextOrNone) {
  const NotShownCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Launch(c.args, c.output));
  ASSERT_NO_FATAL_FAILURE(Type({"key", "Escape"}));
  ExpectEnd(c.printed ? ExpectedExitScreen(*c.printed) : std::string());
}

INSTANTIATE_TEST_SUITE_P(
    Places, ExitScreenNotShown,
    ::testing::Values(NotShownCase{"AutoOnATerminal", {}, x11::Output::kTerminal,
                                   TextOutput::kTerminal},
                      NotShownCase{"TerminalOnAPipe", {"--exit-screen", "terminal"},
                                   x11::Output::kPipe, TextOutput::kPlain},
                      NotShownCase{"NoneOnAPipe", {"--exit-screen", "none"}, x11::Output::kPipe,
                                   std::nullopt},
                      NotShownCase{"NoneOnATerminal", {"--exit-screen", "none"},
                                   x11::Output::kTerminal, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A run the user ended with the close button asked for the window to go: it goes at once, and
// the text is printed as in the terminal place.
TEST_F(ExitScreenWindow, TheCloseButtonDuringTheRunClosesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Launch({"--exit-screen", "window"}, x11::Output::kPipe));
  screen_.AskToClose(window_);
  ExpectEnd(ExpectedExitScreen(TextOutput::kPlain));
}

}  // namespace
}  // namespace cascadium
