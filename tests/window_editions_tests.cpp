// Each of the four programs in a real window, briefly: its own window place, its own title on
// the exit screen.
#include <gtest/gtest.h>

#include <string>

#include "editions/edition_profile.h"
#include "tests/x11_session.h"

namespace cascadium {
namespace {

using std::chrono::milliseconds;

struct ProgramCase {
  const char* program;
  const char* title;  // the window's: the edition's own number, none for the unnumbered one
  const EditionProfile* profile;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.program; }

class EveryProgram : public ::testing::TestWithParam<ProgramCase> {};

// The window pixel at the centre of source pixel (x, y) in the default 960 x 720 window.
uint32_t WindowPixel(const x11::Screenshot& shot, int x, int y) {
  return shot.At(int((x + 0.5) * 3), int((y + 0.5) * 3.6));
}

TEST_P(EveryProgram, ShowsItsWindowFrameAndEndsWithItsTitle) {
  const ProgramCase& c = GetParam();
  x11::VirtualScreen screen;
  ASSERT_TRUE(screen.Start(milliseconds(5000))) << x11::kNoVirtualScreen;
  auto env = x11::Environment({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                              {"DISPLAY=" + screen.Name()});
  x11::Child program;
  ASSERT_TRUE(program.Start({std::string(CASCADIUM_PROGRAM_DIR) + "/" + c.program}, env));
  Window window = screen.FindWindow(c.title, milliseconds(10000));
  ASSERT_NE(window, 0u) << program.Describe();

  // The outer box in colour 32 (8, 10, 16 shown as 32, 40, 64) at the edition's place, black
  // just outside it above the band.
  const int left = c.profile->windowLeft;
  bool framed = false;
  x11::Screenshot shot;
  const auto deadline = x11::Clock::now() + milliseconds(10000);
  while (!framed && x11::Clock::now() < deadline) {
    shot = screen.Take(window);
    framed = shot.width == 960 && WindowPixel(shot, left, 60) == 0x202840 &&
             WindowPixel(shot, left + 73, 60) == 0x202840 && WindowPixel(shot, left - 1, 60) == 0;
    if (!framed) x11::Pause(milliseconds(50));
  }
  EXPECT_TRUE(framed) << "no frame at x " << left;

  screen.Focus(window);
  ASSERT_TRUE(x11::Run({"/usr/bin/xdotool", "key", "Escape"}, env));
  ASSERT_TRUE(program.Finish(milliseconds(5000))) << "the program did not end";
  EXPECT_EQ(program.Describe(), "exit status 0");
  EXPECT_EQ(program.out.substr(0, program.out.find('\n')), c.profile->titleText);
  EXPECT_EQ(program.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram,
                         ::testing::Values(ProgramCase{"cascadium-1.4", "Cascadium 1.4", &kEdition14},
                                           ProgramCase{"cascadium-1.3", "Cascadium 1.3", &kEdition13},
                                           ProgramCase{"cascadium-1.2", "Cascadium 1.2", &kEdition12},
                                           ProgramCase{"cascadium-early", "Cascadium", &kEditionEarly}),
                         [](const auto& info) {
                           std::string name = info.param.program;
                           for (char& ch : name) {
                             if (ch == '.' || ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace cascadium
