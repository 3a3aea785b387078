#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "platform/headless/virtual_host.h"
#include "platform/present.h"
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
                                           OnePixel{160, 100, 96, {1, 62, 32}, 0xFF04FA81u}));

TEST(ConvertScreen, ShowsEveryPixelAsTheCaptureToolsPictureDoes) {
  VirtualHost host(3'600'000, 20'000'000, {});
  std::unique_ptr<Demo> demo = CreateDemo(kEdition14, host);
  ASSERT_NE(demo, nullptr);
  StartUp(*demo);
  for (int frame = 1; frame <= 30; ++frame) {
    host.BeginFrame(frame);
    RunFrame(*demo);
  }
  const Display& display = demo->platform.display;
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

}  // namespace

// Found by argument lookup, so failures read as sizes rather than bytes.
void PrintTo(const PictureRect& r, std::ostream* os) {
  *os << r.width << " x " << r.height << " at " << r.x << ", " << r.y;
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
                      FitCase{641, 480, {0, 0, 640, 480}}, FitCase{100, 101, {0, 13, 100, 75}},
                      FitCase{5, 5, {0, 0, 5, 4}},  // 3.75 rounds to 4
                      FitCase{0, 0, {0, 0, 0, 0}}));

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
                      ScaleCase{{0, 0, 0, 0}, 8192, {1, 1}}));

}  // namespace
}  // namespace cascadium
