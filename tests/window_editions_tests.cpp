// SPDX-License-Identifier: MIT
// Each of the four programs in a real window, briefly: its own window place, its own title on
// the exit screen, its own edition's icon.
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editions/edition_profile.h"
#include "kit/headless/headless_demo.h"
#include "tests/x11_session.h"
#include "tools/icon/icon.h"
#include "kit/still/still.h"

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

// Started as `argv`, the edition's window shows its frame at its place, and Esc ends it with the
// edition's title on the exit screen.
void ExpectItsWindowAndTitle(const ProgramCase& c, const std::vector<std::string>& argv) {
  x11::VirtualScreen screen;
  std::vector<std::string> env;
  ASSERT_NO_FATAL_FAILURE(x11::StartScreen(screen, env));
  x11::Child program;
  ASSERT_TRUE(program.Start(argv, env));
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
  ASSERT_NO_FATAL_FAILURE(x11::Type(env, {"key", "Escape"}));
  ASSERT_TRUE(program.Finish(milliseconds(5000))) << "the program did not end";
  EXPECT_EQ(program.Describe(), "exit status 0");
  EXPECT_EQ(program.out.substr(0, program.out.find('\n')), c.profile->titleText);
  EXPECT_EQ(program.err, "");
}

TEST_P(EveryProgram, ShowsItsWindowFrameAndEndsWithItsTitle) {
  const ProgramCase& c = GetParam();
  ExpectItsWindowAndTitle(
      c, {std::string(CASCADIUM_PROGRAM_DIR) + "/" + c.program, "--exit-screen", "terminal"});
}

// `cascadium --edition NAME` is that edition's program, options and all.
TEST_P(EveryProgram, IsWhatCascadiumRunsForItsEdition) {
  const ProgramCase& c = GetParam();
  ExpectItsWindowAndTitle(c, {std::string(CASCADIUM_PROGRAM_DIR) + "/cascadium", "--edition",
                              std::string(c.profile->name), "--exit-screen", "terminal"});
}

// _NET_WM_ICON as the window manager reads it: width, height, then each pixel as 0xAARRGGBB,
// one to a long. Empty when the window has none.
std::vector<unsigned long> WindowIcon(::Display* connection, Window window) {
  Atom icon = XInternAtom(connection, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> words;
  if (XGetWindowProperty(connection, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                         &count, &left, &data) != Success) {
    return words;
  }
  if (data != nullptr && format == 32) {
    // Xlib hands 32-bit items over as longs, each sign-extended from its 32 bits.
    const auto* longs = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      words.push_back(static_cast<unsigned long>(longs[i]) & 0xFFFFFFFFul);
    }
  }
  if (data != nullptr) XFree(data);
  return words;
}

// The icon the build makes of an edition: its picture after 300 frames from 10:00, overlay off,
// at five times the display's shape, the square around the window reduced to 64 x 64.
RgbImage IconOfTheDemosPicture(const EditionProfile& edition) {
  HeadlessDemo run(edition, 3'600'000);
  run.Frames(300);
  const RgbImage picture = DisplayShapeImage(run.demo->platform.display, 5);
  const std::optional<IconSquare> square =
      FindIconSquare(picture.width, picture.height, edition.windowLeft);
  return square ? ReduceSquare(picture, *square, 64) : RgbImage{};
}

// The window shows the 64 x 64 icon the build made for the hicolor theme, pixel for pixel, and
// that icon is the one made from the edition's own picture.
TEST_P(EveryProgram, CarriesTheIconMadeFromItsEditionsPicture) {
  const ProgramCase& c = GetParam();
  std::string error;
  const std::string built = std::string(CASCADIUM_WINDOW_ICON_DIR) + "/" + c.program + ".png";
  const std::optional<RgbImage> file = ReadPng(built, error);
  ASSERT_TRUE(file.has_value()) << built << ": " << error;
  ASSERT_EQ(file->width, 64);
  ASSERT_EQ(file->height, 64);
  EXPECT_EQ(IconOfTheDemosPicture(*c.profile).rgb, file->rgb)
      << built << " is not the icon of the edition's picture";

  x11::VirtualScreen screen;
  std::vector<std::string> env;
  ASSERT_NO_FATAL_FAILURE(x11::StartScreen(screen, env));
  x11::Child program;
  ASSERT_TRUE(program.Start(
      {std::string(CASCADIUM_PROGRAM_DIR) + "/" + c.program, "--exit-screen", "terminal"}, env));
  Window window = screen.FindWindow(c.title, milliseconds(10000));
  ASSERT_NE(window, 0u) << program.Describe();
  const std::vector<unsigned long> icon = WindowIcon(screen.Connection(), window);
  ASSERT_EQ(icon.size(), 2u + 64 * 64) << "the window has no 64 x 64 icon";
  EXPECT_EQ(icon[0], 64u);
  EXPECT_EQ(icon[1], 64u);
  int differing = 0;
  for (size_t i = 0; i < 64 * 64; ++i) {
    const uint8_t* rgb = file->rgb.data() + 3 * i;
    const unsigned long want = 0xFF000000ul | static_cast<unsigned long>(rgb[0]) << 16 |
                               static_cast<unsigned long>(rgb[1]) << 8 | rgb[2];
    if (icon[2 + i] != want && ++differing <= 5) {
      ADD_FAILURE() << "icon pixel " << i % 64 << ", " << i / 64 << " is " << std::hex
                    << icon[2 + i] << ", the build's " << want;
    }
  }
  EXPECT_EQ(differing, 0);

  screen.Focus(window);
  ASSERT_NO_FATAL_FAILURE(x11::Type(env, {"key", "Escape"}));
  ASSERT_TRUE(program.Finish(milliseconds(5000))) << "the program did not end";
  EXPECT_EQ(program.Describe(), "exit status 0");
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
