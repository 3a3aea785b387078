// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "kit/headless/headless_demo.h"
#include "kit/present/present.h"
#include "scene/palette.h"
#include "shell/demo.h"
#include "tools/capture/pictures.h"

namespace cascadium {
namespace {

constexpr uint32_t kUntouched = 0x12345678u;

// A black screen with one pixel of `index` at (x, y), through a palette that is black except
// for that entry.
struct OnePixel {
  int x;
  int y;
  uint8_t index;
  Rgb colour;
  uint32_t word;  // what the window must show there
};

class ConvertOnePixel : public ::testing::TestWithParam<OnePixel> {};

TEST_P(ConvertOnePixel, LandsInItsPlaceInItsColourAndNowhereElse) {
  const OnePixel c = GetParam();
  auto screen = std::make_unique<ScreenSnapshot>();
  screen->pixels[c.y * kScreenWidth + c.x] = c.index;
  screen->palette[c.index] = c.colour;
  constexpr int kPitch = kScreenWidth + 3;  // room between rows that must stay untouched
  std::vector<uint32_t> out(size_t{kPitch} * kScreenHeight, kUntouched);
  ConvertScreenToArgb(*screen, out.data(), kPitch);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kPitch; ++x) {
      uint32_t want = x >= kScreenWidth        ? kUntouched
                      : (x == c.x && y == c.y) ? c.word
                                               : 0xFF000000u;
      ASSERT_EQ(out[size_t(y) * kPitch + x], want) << "at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corners, ConvertOnePixel,
                         ::testing::Values(OnePixel{0, 0, 255, {63, 63, 63}, 0xFFFFFFFFu},
                                           OnePixel{319, 0, 1, {63, 0, 0}, 0xFFFF0000u},
                                           OnePixel{0, 199, 2, {0, 63, 0}, 0xFF00FF00u},
                                           OnePixel{319, 199, 3, {0, 0, 63}, 0xFF0000FFu},
                                           // the overlay's light blue: 31, 41, 63 as 125, 165, 255
                                           OnePixel{32, 160, 128, {31, 41, 63}, 0xFF7DA5FFu},
                                           // the smallest steps: 1 of 63 is 4 of 255, 62 is 250
                                           OnePixel{160, 100, 96, {1, 62, 32}, 0xFF04FA81u}),
                         [](const auto& info) {
                           return "At" + std::to_string(info.param.x) + "_" +
                                  std::to_string(info.param.y) + "Index" +
                                  std::to_string(info.param.index);
                         });

TEST(ConvertScreen, ShowsEveryPixelAsTheCaptureToolsPictureDoes) {
  HeadlessDemo run;
  run.Frames(30);
  const Display& display = run.demo->platform.display;
  auto screen = std::make_unique<ScreenSnapshot>();
  screen->pixels = display.pixels;
  screen->palette = display.dac.entries;
  std::vector<uint32_t> out(kScreenBytes);
  ConvertScreenToArgb(*screen, out.data(), kScreenWidth);
  RgbImage picture = ScreenImage(display);
  for (int i = 0; i < kScreenBytes; ++i) {
    const uint8_t* rgb = &picture.rgb[size_t(i) * 3];
    uint32_t want = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    ASSERT_EQ(out[i], want) << "pixel " << i;
  }
}

TEST(ConvertScreen, FollowsAPaletteChangeOfPixelsAlreadyDrawn) {
  auto screen = std::make_unique<ScreenSnapshot>();
  screen->pixels.fill(7);
  screen->palette[7] = {10, 20, 30};
  std::vector<uint32_t> out(kScreenBytes);
  ConvertScreenToArgb(*screen, out.data(), kScreenWidth);
  EXPECT_EQ(out[12345], 0xFF285079u);  // 10, 20, 30 as 40, 80, 121
  screen->palette[7] = {63, 0, 63};
  ConvertScreenToArgb(*screen, out.data(), kScreenWidth);
  EXPECT_EQ(out[12345], 0xFFFF00FFu);
}

// PresentChanges against the full conversion: after every present the window's words must be
// exactly what converting the whole screen gives.

void ExpectShows(const PresentedScreen& presented, const ScreenSnapshot& screen) {
  std::vector<uint32_t> want(kScreenBytes);
  ConvertScreenToArgb(screen, want.data(), kScreenWidth);
  for (int i = 0; i < kScreenBytes; ++i) {
    ASSERT_EQ(presented.argb[i], want[i]) << "at " << i % kScreenWidth << ", " << i / kScreenWidth;
  }
}

// Every index in use and 256 different colours, so a pixel converted through the wrong entry, or
// not converted, shows.
std::unique_ptr<ScreenSnapshot> NoisyScreen(uint32_t seed) {
  auto screen = std::make_unique<ScreenSnapshot>();
  std::mt19937 random(seed);
  for (uint8_t& p : screen->pixels) p = static_cast<uint8_t>(random());
  for (int i = 0; i < 256; ++i) {
    screen->palette[i] = {uint8_t(i % 64), uint8_t(i / 4 % 64), uint8_t((i * 7 + 3) % 64)};
  }
  return screen;
}

// Gives every pixel of the area an index other than the one it had.
void Repaint(ScreenSnapshot& screen, const ScreenArea& a) {
  for (int y = a.y; y < a.y + a.height; ++y) {
    for (int x = a.x; x < a.x + a.width; ++x) {
      uint8_t& p = screen.pixels[y * kScreenWidth + x];
      p = static_cast<uint8_t>(p + 1 + (x * 3 + y) % 200);
    }
  }
}

struct ChangeCase {
  const char* name;
  std::vector<ScreenArea> repainted;
  ScreenArea converted;  // the 16-pixel blocks holding them
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class PresentOnlyChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(PresentOnlyChanges, ConvertsTheBlocksThatChangedAndShowsTheNewScreen) {
  const ChangeCase& c = GetParam();
  auto screen = NoisyScreen(7);
  auto presented = std::make_unique<PresentedScreen>();
  PresentChanges(*presented, *screen);
  for (const ScreenArea& a : c.repainted) Repaint(*screen, a);
  EXPECT_EQ(PresentChanges(*presented, *screen), c.converted);
  ExpectShows(*presented, *screen);
  // Row by row: each row's 16-pixel blocks that hold a repainted pixel, from the first to the
  // last; nothing on the other rows.
  RowChanges rows{};
  for (const ScreenArea& a : c.repainted) {
    const RowSpan blocks{a.x / 16 * 16, (a.x + a.width + 15) / 16 * 16};
    for (int y = a.y; y < a.y + a.height; ++y) {
      RowSpan& row = rows[size_t(y)];
      row = row.begin >= row.end ? blocks
                                 : RowSpan{std::min(row.begin, blocks.begin),
                                           std::max(row.end, blocks.end)};
    }
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    EXPECT_EQ(presented->changedRows[size_t(y)], rows[size_t(y)]) << "row " << y;
  }
  // The screen now shown is the one the next present compares against.
  EXPECT_EQ(PresentChanges(*presented, *screen), ScreenArea{});
  ExpectShows(*presented, *screen);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PresentOnlyChanges,
    ::testing::Values(
        ChangeCase{"Nothing", {}, {}}, ChangeCase{"FirstPixel", {{0, 0, 1, 1}}, {0, 0, 16, 1}},
        ChangeCase{"LastPixelOfARow", {{319, 10, 1, 1}}, {304, 10, 16, 1}},
        ChangeCase{"RowEndAndNextRowStart", {{319, 10, 1, 1}, {0, 11, 1, 1}}, {0, 10, 320, 2}},
        ChangeCase{"LastPixel", {{319, 199, 1, 1}}, {304, 199, 16, 1}},
        ChangeCase{"AcrossABlockEdge", {{15, 50, 2, 1}}, {0, 50, 32, 1}},
        ChangeCase{"WholeRow", {{0, 100, 320, 1}}, {0, 100, 320, 1}},
        // the flow buffer's copy: x 181 to 252, y 25 to 176
        ChangeCase{"Window", {{181, 25, 72, 152}}, {176, 25, 80, 152}},
        // "1234 FPS  " in cells from column 5 of row 22
        ChangeCase{"RateLine", {{32, 168, 80, 8}}, {32, 168, 80, 8}},
        ChangeCase{"WindowAndBothOverlayLines",
                   {{181, 25, 72, 152}, {32, 160, 128, 16}},
                   {32, 25, 224, 152}},
        ChangeCase{"Corners", {{0, 0, 1, 1}, {319, 199, 1, 1}}, {0, 0, 320, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowChanges, AreaRowsAndTheirUnion) {
  const RowChanges window = RowsOf(ScreenArea{181, 25, 72, 152});
  EXPECT_EQ(window[24], RowSpan{});
  EXPECT_EQ(window[25], (RowSpan{181, 253}));
  EXPECT_EQ(window[176], (RowSpan{181, 253}));
  EXPECT_EQ(window[177], RowSpan{});
  // Clipped to the screen, and nothing for an empty area.
  EXPECT_EQ(RowsOf(ScreenArea{300, 190, 50, 50})[199], (RowSpan{300, 320}));
  EXPECT_EQ(RowsOf(ScreenArea{10, 10, 0, 5})[10], RowSpan{});

  RowChanges sum = window;
  AddChanges(sum, RowsOf(ScreenArea{32, 168, 80, 8}));  // the rate line
  EXPECT_EQ(sum[167], (RowSpan{181, 253}));
  EXPECT_EQ(sum[168], (RowSpan{32, 253}));
  EXPECT_EQ(sum[180], RowSpan{});
  AddChanges(sum, RowsOf(ScreenArea{0, 180, 5, 1}));  // into an empty row
  EXPECT_EQ(sum[180], (RowSpan{0, 5}));
  AddChanges(sum, RowChanges{});
  EXPECT_EQ(sum[25], (RowSpan{181, 253}));
}

TEST(PresentChanges, ConvertsEverythingTheFirstTime) {
  auto screen = NoisyScreen(1);
  auto presented = std::make_unique<PresentedScreen>();
  // Words of an earlier screen must not survive just because the pixels look the same.
  presented->argb.fill(kUntouched);
  presented->shown = *screen;
  EXPECT_EQ(PresentChanges(*presented, *screen), (ScreenArea{0, 0, 320, 200}));
  ExpectShows(*presented, *screen);
  for (const RowSpan& row : presented->changedRows) EXPECT_EQ(row, (RowSpan{0, 320}));
}

TEST(PresentChanges, ConvertsEverythingWhenThePaletteChanges) {
  auto screen = NoisyScreen(2);
  auto presented = std::make_unique<PresentedScreen>();
  PresentChanges(*presented, *screen);
  // An entry's new colour shows on every pixel of that index, wherever it lies.
  screen->palette[screen->pixels[31999]][2] ^= 1;
  EXPECT_EQ(PresentChanges(*presented, *screen), (ScreenArea{0, 0, 320, 200}));
  ExpectShows(*presented, *screen);
  // The next present goes through the new colours, not those of the first.
  Repaint(*screen, {0, 0, 320, 200});
  EXPECT_EQ(PresentChanges(*presented, *screen), (ScreenArea{0, 0, 320, 200}));
  ExpectShows(*presented, *screen);
}

TEST(PresentChanges, ConvertsEverythingWhenAnUnusedEntryChanges) {
  auto screen = std::make_unique<ScreenSnapshot>();
  screen->palette[0] = {1, 2, 3};
  auto presented = std::make_unique<PresentedScreen>();
  PresentChanges(*presented, *screen);
  screen->palette[200] = {63, 63, 63};
  screen->pixels[5] = 200;
  EXPECT_EQ(PresentChanges(*presented, *screen), (ScreenArea{0, 0, 320, 200}));
  ExpectShows(*presented, *screen);
}

TEST(PresentChanges, SeesNothingWhenAPixelWentBackToWhatWasShown) {
  auto screen = NoisyScreen(3);
  auto presented = std::make_unique<PresentedScreen>();
  PresentChanges(*presented, *screen);
  // Between two presents the window sees only the screens handed to it, not the frames between.
  uint8_t& p = screen->pixels[4321];
  const uint8_t was = p;
  p = static_cast<uint8_t>(was + 9);
  p = was;
  EXPECT_EQ(PresentChanges(*presented, *screen), ScreenArea{});
  ExpectShows(*presented, *screen);
}

// Runs of random changes of every size, now and then a palette entry too, with a present after
// each: every word must match the full conversion, and none outside the area reported may move.
class PresentRandomChanges : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PresentRandomChanges, AlwaysShowWhatAFullConversionShows) {
  std::mt19937 random(GetParam());
  auto screen = NoisyScreen(GetParam());
  auto presented = std::make_unique<PresentedScreen>();
  PresentChanges(*presented, *screen);
  for (int step = 0; step < 200; ++step) {
    const int scattered = static_cast<int>(random() % 4 == 0 ? 0 : random() % 40);
    for (int i = 0; i < scattered; ++i) {
      screen->pixels[random() % kScreenBytes] = static_cast<uint8_t>(random());
    }
    if (random() % 3 == 0) {
      int x = static_cast<int>(random() % kScreenWidth);
      int y = static_cast<int>(random() % kScreenHeight);
      Repaint(*screen, {x, y, static_cast<int>(random() % (kScreenWidth - x)) + 1,
                        static_cast<int>(random() % (kScreenHeight - y)) + 1});
    }
    if (random() % 25 == 0) screen->palette[random() % 256][random() % 3] ^= 1 << (random() % 6);
    const std::array<uint32_t, kScreenBytes> before = presented->argb;
    const ScreenArea area = PresentChanges(*presented, *screen);
    ExpectShows(*presented, *screen);
    for (int i = 0; i < kScreenBytes; ++i) {
      const int x = i % kScreenWidth;
      const int y = i / kScreenWidth;
      bool inside =
          x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      if (inside) continue;
      ASSERT_EQ(presented->argb[i], before[i]) << "step " << step << " at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PresentRandomChanges, ::testing::Values(1u, 2u, 3u, 4u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

// The window hands over a screen once per display refresh, many frames apart: the demo's own
// screens with the overlay switched on and off, taken every few frames.
TEST(PresentChanges, FollowsARunOfTheDemo) {
  std::vector<ScriptedKey> keys = {{40, OrdinaryKey(9)},  {90, OrdinaryKey(43)},
                                   {91, OrdinaryKey(43)}, {150, OrdinaryKey(9)},
                                   {151, OrdinaryKey(9)}, {170, OrdinaryKey(32)}};
  HeadlessDemo run(kEdition14, 3'600'000, 20'000'000, keys);
  const Display& display = run.demo->platform.display;
  auto screen = std::make_unique<ScreenSnapshot>();
  auto presented = std::make_unique<PresentedScreen>();
  for (int frame = 1; frame <= 200; ++frame) {
    run.Frame();
    if (frame % 3 != 0 && frame % 7 != 0) continue;
    screen->pixels = display.pixels;
    screen->palette = display.dac.entries;
    PresentChanges(*presented, *screen);
    ASSERT_NO_FATAL_FAILURE(ExpectShows(*presented, *screen)) << "frame " << frame;
  }
}

}  // namespace

// Found by argument lookup, so failures read as sizes rather than bytes.
void PrintTo(const PictureRect& r, std::ostream* os) {
  *os << r.width << " x " << r.height << " at " << r.x << ", " << r.y;
}
void PrintTo(const ScreenArea& a, std::ostream* os) {
  *os << a.width << " x " << a.height << " at " << a.x << ", " << a.y;
}
void PrintTo(const RowSpan& span, std::ostream* os) {
  *os << "[" << span.begin << ", " << span.end << ")";
}
void PrintTo(const SharpScale& s, std::ostream* os) {
  *os << s.columns << " x " << s.rows;
}

namespace {

struct FitCase {
  int width;
  int height;
  PictureRect picture;
};

class FitDisplay : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitDisplay, KeepsFourByThreeCentredWithBars) {
  const FitCase c = GetParam();
  EXPECT_EQ(FitDisplayShape(c.width, c.height), c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FitDisplay,
    ::testing::Values(FitCase{960, 720, {0, 0, 960, 720}},        // the default: no bars
                      FitCase{1200, 600, {200, 0, 800, 600}},     // wide: bars left and right
                      FitCase{800, 800, {0, 100, 800, 600}},      // tall: bars above and below
                      FitCase{1920, 1080, {240, 0, 1440, 1080}},  // a desktop in full screen
                      FitCase{1001, 750, {0, 0, 1000, 750}},      // 750 * 4 / 3 = 1000
                      FitCase{1000, 602, {98, 0, 803, 602}},      // 802.67 rounds to 803
                      FitCase{641, 480, {0, 0, 640, 480}}, FitCase{100, 101, {0, 13, 100, 75}},
                      FitCase{5, 5, {0, 0, 5, 4}},  // 3.75 rounds to 4
                      FitCase{0, 0, {0, 0, 0, 0}}),
    [](const auto& info) {
      return "Window" + std::to_string(info.param.width) + "x" +
             std::to_string(info.param.height);
    });

// The shapes a user can choose: square pixels, whole multiples, both; worked out by hand.
struct ShapeCase {
  const char* name;
  PictureShape shape;
  int width, height;
  PictureRect picture;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class FitShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FitShape, StandsCentredInItsShape) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(FitPicture(c.width, c.height, c.shape), c.picture);
}

constexpr PictureShape kSquare{PictureAspect::kSquare, false};
constexpr PictureShape kWhole{PictureAspect::kDisplay, true};
constexpr PictureShape kSquareWhole{PictureAspect::kSquare, true};

INSTANTIATE_TEST_SUITE_P(
    Windows, FitShape,
    ::testing::Values(
        ShapeCase{"DefaultIsTheDisplaysShape", {}, 1200, 600, {200, 0, 800, 600}},
        ShapeCase{"SquareWide", kSquare, 1000, 500, {100, 0, 800, 500}},
        ShapeCase{"SquareTall", kSquare, 960, 720, {0, 60, 960, 600}},
        ShapeCase{"SquareExact", kSquare, 320, 200, {0, 0, 320, 200}},
        ShapeCase{"SquareRounded", kSquare, 5, 5, {0, 1, 5, 3}},  // 3.125 rounds to 3
        ShapeCase{"WholeMultipleOf320x240", kWhole, 1000, 800, {20, 40, 960, 720}},
        ShapeCase{"WholeJustOneTime", kWhole, 639, 479, {159, 119, 320, 240}},
        ShapeCase{"WholeAtTheDefaultWindow", kWhole, 960, 720, {0, 0, 960, 720}},
        ShapeCase{"WholeSquareMultipleOf320x200", kSquareWhole, 1000, 800, {20, 100, 960, 600}},
        ShapeCase{"WholeSquareInAFullHdScreen", kSquareWhole, 1920, 1080, {160, 40, 1600, 1000}},
        ShapeCase{"WholeTooSmallTakesTheLargestShape", kWhole, 300, 300, {0, 37, 300, 225}},
        ShapeCase{"Empty", kSquareWhole, 0, 0, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
  PictureRect picture;
  int limit;
  SharpScale scale;
};

class SharpScaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(SharpScaling, PicksTheSmallestWholeMultipleThatCovers) {
  const ScaleCase c = GetParam();
  EXPECT_EQ(SharpScaleFor(c.picture, c.limit), c.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SharpScaling,
    ::testing::Values(ScaleCase{{0, 0, 960, 720}, 8192, {3, 4}},  // 960 x 800, then down to 720
                      ScaleCase{{0, 0, 320, 240}, 8192, {1, 2}},
                      ScaleCase{{0, 0, 1440, 1080}, 8192, {5, 6}},
                      ScaleCase{{0, 0, 100, 75}, 8192, {1, 1}},      // smaller than the screen
                      ScaleCase{{0, 0, 3840, 2880}, 2048, {6, 10}},  // held to the texture limit
                      ScaleCase{{0, 0, 0, 0}, 8192, {1, 1}}),
    [](const auto& info) {
      return "Picture" + std::to_string(info.param.picture.width) + "x" +
             std::to_string(info.param.picture.height) + "Limit" +
             std::to_string(info.param.limit);
    });

}  // namespace
}  // namespace cascadium
