// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "editions/edition_profile.h"
#include "tests/edition_names.h"
#include "tools/icon/icon.h"

namespace cascadium {
namespace {

using Colour = std::array<uint8_t, 3>;

// Builds the picture by appending one colour triple for each pixel to an empty buffer, so rgb ends
// at width * height * 3 bytes with no padding between rows. Paint and At index on that layout.
RgbImage Filled(int width, int height, Colour colour) {
  RgbImage image{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    image.rgb.insert(image.rgb.end(), colour.begin(), colour.end());
  return image;
}

// Overwrites a rectangle in place, with right and bottom edges exclusive. Nothing is clipped, so
// the caller must keep the rectangle inside the image.
void Paint(RgbImage& image, int left, int top, int width, int height, Colour colour) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      // Rows are stored top to bottom with three bytes a pixel: in a picture 320 wide, pixel (2,
      // 1) starts at byte (320 + 2) * 3 = 966.
      for (size_t k = 0; k < 3; ++k) image.rgb[(size_t(y) * image.width + x) * 3 + k] = colour[k];
    }
  }
}

Colour At(const RgbImage& image, int x, int y) {
  const uint8_t* p = image.rgb.data() + (size_t(y) * image.width + x) * 3;
  return {p[0], p[1], p[2]};
}

// The scale multiplies a 320 by 240 picture, so scale 5 stands for 1600 by 1200.
struct SquareCase {
  const EditionProfile* edition;
  int scale;
};

class IconSquareAroundTheWindow : public ::testing::TestWithParam<SquareCase> {};

// The frame's outer box covers screen columns windowLeft to windowLeft + 73 and rows 24 to
// 177; a screen row is 1.2 rows of the 4:3 picture.
TEST_P(IconSquareAroundTheWindow, HoldsTheWholeFrameCentredWithBandAroundIt) {
  const SquareCase c = GetParam();
  const int k = c.scale;
  std::optional<IconSquare> square = FindIconSquare(320 * k, 240 * k, c.edition->windowLeft);
  ASSERT_TRUE(square.has_value());
  EXPECT_EQ(square->side, 200 * k);
  const double frameLeft = k * c.edition->windowLeft;
  const double frameRight = k * (c.edition->windowLeft + 74);
  // The box ends are exclusive (column + 74, row 178) to match left + side. At scale 1 the frame
  // runs from 28.8 to 213.6, which leaves 15.2 of the square's 200 rows to share above and below.
  const double frameTop = k * 24 * 1.2;
  const double frameBottom = k * 178 * 1.2;
  const double marginLeft = frameLeft - square->left;
  const double marginRight = square->left + square->side - frameRight;
  const double marginTop = frameTop - square->top;
  const double marginBottom = square->top + square->side - frameBottom;
  EXPECT_GT(marginTop, 0);
  EXPECT_GT(marginBottom, 0);
  EXPECT_GT(marginLeft, marginTop);  // the frame is taller than wide: band shows beside it
  // The margins can differ by a fraction because the square sits on whole pixels: at scale 1 a top
  // of 21 gives 7.8 above and 7.4 below, while 22 would give 6.8 and 8.4 and fail.
  EXPECT_NEAR(marginLeft, marginRight, 1.0);
  EXPECT_NEAR(marginTop, marginBottom, 1.0);
  EXPECT_GE(square->left, 0);
  EXPECT_LE(square->left + square->side, 320 * k);
}

INSTANTIATE_TEST_SUITE_P(EditionsAndScales, IconSquareAroundTheWindow,
                         ::testing::Values(SquareCase{&kEdition14, 1}, SquareCase{&kEdition14, 5},
                                           SquareCase{&kEdition13, 3}, SquareCase{&kEdition12, 5},
                                           SquareCase{&kEditionEarly, 1},
                                           SquareCase{&kEditionEarly, 16}),
                         [](const auto& info) {
                           // The scale is part of the name because an edition can appear at
                           // several scales, and test names must be unique within the suite.
                           return EditionLabel(*info.param.edition) + "_Scale" +
                                  std::to_string(info.param.scale);
                         });

struct NotAPicture {
  int width;
  int height;
};

class IconSquareRefuses : public ::testing::TestWithParam<NotAPicture> {};

// The window column stays at 180, so the size alone decides the refusal.
TEST_P(IconSquareRefuses, PicturesNotAtTheDisplaysShape) {
  EXPECT_FALSE(FindIconSquare(GetParam().width, GetParam().height, 180).has_value());
}

// Each size defeats a looser check: 0 by 0 passes a bare ratio test, 640 by 240 has whole
// multiples that disagree (2 and 1), and 640 by 481 passes if the division's remainder is dropped.
INSTANTIATE_TEST_SUITE_P(Sizes, IconSquareRefuses,
                         ::testing::Values(NotAPicture{320, 200},  // the plain --png picture
                                           NotAPicture{0, 0}, NotAPicture{321, 240},
                                           NotAPicture{640, 240}, NotAPicture{640, 481}),
                         [](const auto& info) {
                           return "Picture" + std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST(IconReduction, KeepsAFlatColourExactAtEverySizeAndNothingFromOutsideTheSquare) {
  // Red surrounds the square, so a sample taken even partly outside it would shift the flat colour
  // inside.
  RgbImage picture = Filled(1600, 1200, {255, 0, 0});
  const IconSquare square = *FindIconSquare(1600, 1200, 180);
  Paint(picture, square.left, square.top, square.side, square.side, {20, 90, 250});
  // The square's side is 1000 here and none of these sizes divides it, so icon pixels cover
  // fractions of picture pixels. The weights must still add up to one for the colour to come back
  // exactly.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    RgbImage icon = ReduceSquare(picture, square, size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        ASSERT_EQ(At(icon, x, y), (Colour{20, 90, 250})) << size << " at " << x << ", " << y;
      }
    }
  }
}

TEST(IconReduction, ALineAtTheSquaresEdgeStaysInTheEdgeColumn) {
  RgbImage picture = Filled(320, 240, {0, 0, 0});
  const IconSquare square = *FindIconSquare(320, 240, 180);
  // The line is one picture column wide and so fills about 0.24 of icon column 0, which covers
  // picture columns 0 to 4.17 of the square. Column 1 starts well past it and must stay pure
  // black.
  Paint(picture, square.left, square.top, 1, square.side, {255, 255, 255});
  RgbImage icon = ReduceSquare(picture, square, 48);  // 4.17 picture columns an icon column
  for (int y = 0; y < 48; ++y) {
    EXPECT_GT(At(icon, 0, y)[0], 0) << y;
    for (int x = 1; x < 48; ++x) ASSERT_EQ(At(icon, x, y), (Colour{0, 0, 0})) << x << ", " << y;
  }
}

TEST(IconReduction, MixesInLinearLightSoThinTrailsKeepTheirGlow) {
  // Half white and half black: a mean of the stored bytes would give 128; the light is half,
  // which sRGB stores near 188.
  RgbImage picture = Filled(320, 240, {0, 0, 0});
  const IconSquare square = *FindIconSquare(320, 240, 180);
  // Every second column of a side of 200 is white, which makes exactly 100 white and 100 black.
  for (int x = square.left; x < square.left + square.side; x += 2) {
    Paint(picture, x, square.top, 1, square.side, {255, 255, 255});
  }
  // Size 1 averages the whole square into a single pixel, so its value depends on the mixing alone
  // and not on where pixel edges fall.
  RgbImage icon = ReduceSquare(picture, square, 1);
  // Half light encodes to about 187.5, so the tolerance accepts either rounding. One channel is
  // enough, as the picture is grey.
  EXPECT_NEAR(At(icon, 0, 0)[0], 188, 1);
}

}  // namespace
}  // namespace cascadium
