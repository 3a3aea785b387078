// SPDX-License-Identifier: MIT
// A video frame's picture against the PNG's: the plain screen and the display shape at several
// sizes, over random screens and palettes and a demo's own screen, into one image in turn (its
// room kept from one size to the next).
#include <gtest/gtest.h>

#include <random>

#include "kit/headless/headless_demo.h"
#include "kit/still/still.h"
#include "kit/video/video_picture.h"

namespace cascadium {
namespace {

struct PictureScale {
  const char* name;
  int scale;
};
void PrintTo(const PictureScale& c, std::ostream* os) { *os << c.name; }

class VideoPicture : public ::testing::TestWithParam<PictureScale> {};

RgbImage StillOf(std::span<const uint8_t, kScreenBytes> pixels,
                 const std::array<Rgb, 256>& palette, int scale) {
  return scale > 0 ? DisplayShapeImage(pixels, palette, scale) : ScreenImage(pixels, palette);
}

TEST_P(VideoPicture, IsThePngsPictureOfTheSameScreen) {
  const int scale = GetParam().scale;
  std::mt19937 random(static_cast<uint32_t>(97 + scale));
  std::array<uint8_t, kScreenBytes> pixels{};
  std::array<Rgb, 256> palette{};
  RgbImage image;  // kept across the rounds, as a video's encoder keeps it
  for (int round = 0; round < 3; ++round) {
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(random());
    for (Rgb& entry : palette) {
      for (uint8_t& c : entry) c = static_cast<uint8_t>(random() % 64);
    }
    // A round at another size first, so the image comes with room of another size.
    MakeVideoPicture(pixels, palette, round == 1 ? scale + 1 : 0, image);
    MakeVideoPicture(pixels, palette, scale, image);
    const RgbImage expected = StillOf(pixels, palette, scale);
    EXPECT_EQ(image.width, VideoPictureWidth(scale));
    EXPECT_EQ(image.height, VideoPictureHeight(scale));
    ASSERT_EQ(image.width, expected.width) << "round " << round;
    ASSERT_EQ(image.height, expected.height) << "round " << round;
    ASSERT_TRUE(image.rgb == expected.rgb) << "round " << round;
  }
  // The demo's own screen: the frame, the title and the window's trails.
  HeadlessDemo run(kEdition14, 3'600'000, 14'268'123);
  run.Frames(120);
  const Display& display = run.demo->platform.display;
  MakeVideoPicture(display.pixels, display.dac.entries, scale, image);
  EXPECT_TRUE(image.rgb == StillOf(display.pixels, display.dac.entries, scale).rgb);
}

INSTANTIATE_TEST_SUITE_P(Scales, VideoPicture,
                         ::testing::Values(PictureScale{"PlainScreen", 0}, PictureScale{"Scale1", 1},
                                           PictureScale{"Scale2", 2}, PictureScale{"Scale3", 3},
                                           PictureScale{"Scale4", 4}, PictureScale{"Scale7", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
