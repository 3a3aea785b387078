// SPDX-License-Identifier: MIT
// CopyImageBlock wherever the block lands: wholly on the screen (rows copied as runs of bytes),
// cut at the top or bottom, or cut at a side; always exactly the on-screen pixels of the block.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/display.h"

namespace cascadium {
namespace {

// x and y place the block's top left corner on the screen and may be negative or past the edge.
struct Placement {
  const char* name;
  int x, y;
  int width, height;
};
void PrintTo(const Placement& p, std::ostream* out) { *out << p.name; }

// The header holds the width in bits and then the height, each as two bytes, low byte first: 72 by
// 152 gives 0x40 0x02 0x98 0x00, since 72 * 8 = 576 = 0x240.
std::vector<uint8_t> Block(int width, int height) {
  std::vector<uint8_t> block = {static_cast<uint8_t>(width * 8 & 0xFF),
                                static_cast<uint8_t>(width * 8 >> 8),
                                static_cast<uint8_t>(height & 0xFF),
                                static_cast<uint8_t>(height >> 8)};
  // Values run from 1 to 251 and never reach 0, so a copied pixel always differs from the cleared
  // screen. As 251 is prime and divides none of the widths used, neighbouring rows differ and a
  // copy from the wrong row shows.
  for (int i = 0; i < width * height; ++i) block.push_back(static_cast<uint8_t>(1 + i % 251));
  return block;
}

class ImageBlockCopy : public ::testing::TestWithParam<Placement> {};
TEST_P(ImageBlockCopy, SetsExactlyTheOnScreenPixelsOfTheBlock) {
  const Placement& p = GetParam();
  Display display;
  EnterGraphicsMode(display);
  display.pixels.fill(0);
  const std::vector<uint8_t> block = Block(p.width, p.height);
  CopyImageBlock(display, {static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)}, block);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int c = x - p.x;
      const int r = y - p.y;
      const bool inside = c >= 0 && c < p.width && r >= 0 && r < p.height;
      // The row stride is the block's full width, even where columns are cut off. With x = -20,
      // screen column 0 takes block column 20, which in the first row is block[24] = 21.
      const int expected = inside ? block[4 + r * p.width + c] : 0;
      ASSERT_EQ(display.pixels[y * kScreenWidth + x], expected) << "at " << x << ", " << y;
    }
  }
  // The current point becomes the requested corner without clipping, so it can lie off the screen,
  // as (-20, 30) does.
  EXPECT_EQ(display.current, (Point{static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)}));
}
// Flush cases end exactly on an edge (248 + 72 = 320), where an off-by-one would cut or wrap a
// column. The taller and wider blocks are cut on two opposite sides at once, and y = 200 is the
// first row below the screen, so nothing may be drawn.
INSTANTIATE_TEST_SUITE_P(
    Placements, ImageBlockCopy,
    ::testing::Values(Placement{"TheWindow", 181, 25, 72, 152},
                      Placement{"EarlyWindow", 71, 25, 72, 152},
                      Placement{"LeftEdge", 0, 10, 72, 152},
                      Placement{"FlushRight", 320 - 72, 3, 72, 152},
                      Placement{"CutAtTheTop", 100, -40, 72, 152},
                      Placement{"CutAtTheBottom", 100, 120, 72, 152},
                      Placement{"TallerThanTheScreen", 5, -10, 13, 230},
                      Placement{"CutAtTheLeft", -20, 30, 72, 152},
                      Placement{"CutAtTheRight", 300, 30, 72, 152},
                      Placement{"OddWidth", 17, 9, 13, 7},
                      Placement{"TwoByTwo", 10, 20, 2, 2},
                      Placement{"FullWidth", 0, 0, 320, 200},
                      Placement{"WiderThanTheScreen", -3, 0, 326, 4},
                      Placement{"WhollyBelow", 10, 200, 72, 152}),
    [](const auto& info) { return info.param.name; });

// The header alone gives the block's size: bytes beyond its rows are not the block's.
TEST(ImageBlockCopy, TakesItsSizeFromTheHeaderNotFromTheBytesGiven) {
  Display display;
  EnterGraphicsMode(display);
  std::vector<uint8_t> block = Block(2, 2);
  // The extra bytes are not 0, so any of them that reached the screen would raise the count below.
  block.insert(block.end(), 100, 99);
  CopyImageBlock(display, {10, 20}, block);
  int changed = 0;
  // No fill(0) comes first here, so the count of 4 also relies on the screen being all 0 before
  // the copy.
  for (uint8_t pixel : display.pixels) changed += pixel != 0;
  EXPECT_EQ(changed, 4);
  // The first and last pixels, 1 and 4, sit at opposite corners, which pins the row order as well
  // as the count.
  EXPECT_EQ(display.pixels[20 * kScreenWidth + 10], block[4]);
  EXPECT_EQ(display.pixels[21 * kScreenWidth + 11], block[7]);
}

}  // namespace
}  // namespace cascadium
