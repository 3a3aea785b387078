// SPDX-License-Identifier: MIT
// The window's picture, made on the CPU: every pixel two taps across and two down from the
// screen, as the picture's taps give them, the bars black, and a partial update the same as
// making the whole picture again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "kit/present/present.h"
#include "kit/present/window_picture.h"

namespace cascadium {
namespace {

using Words = std::vector<uint32_t>;

// a + (b - a) * weight / 256 in each component, as a plain sum of the two parts.
uint32_t Mix(uint32_t a, uint32_t b, int weight) {
  uint32_t mixed = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const uint32_t ca = a >> shift & 0xFF;
    const uint32_t cb = b >> shift & 0xFF;
    mixed |= ((ca * uint32_t(256 - weight) + cb * uint32_t(weight)) >> 8) << shift;
  }
  return mixed;
}

// The whole window, each picture pixel worked out on its own from the taps.
Words Reference(const WindowPicture& picture, const PresentedScreen& presented) {
  Words window(size_t(picture.width) * size_t(picture.height), 0xFF000000u);
  for (int y = 0; y < picture.place.height; ++y) {
    const PictureTap& row = picture.rows[size_t(y)];
    for (int x = 0; x < picture.place.width; ++x) {
      const PictureTap& column = picture.columns[size_t(x)];
      auto at = [&](int sourceRow, int sourceColumn) {
        return presented.argb[size_t(sourceRow) * kScreenWidth + size_t(sourceColumn)];
      };
      const uint32_t above =
          Mix(at(row.first, column.first), at(row.first, column.second), column.weight);
      const uint32_t below =
          Mix(at(row.second, column.first), at(row.second, column.second), column.weight);
      window[size_t(picture.place.y + y) * size_t(picture.width) + size_t(picture.place.x + x)] =
          Mix(above, below, row.weight);
    }
  }
  return window;
}

// Every index in use and the colours all different, so a pixel taken from the wrong place shows.
std::unique_ptr<ScreenSnapshot> NoisyScreen(uint32_t seed) {
  auto screen = std::make_unique<ScreenSnapshot>();
  std::mt19937 random(seed);
  for (uint8_t& p : screen->pixels) p = static_cast<uint8_t>(random());
  for (int i = 0; i < 256; ++i) {
    screen->palette[size_t(i)] = {uint8_t(i % 64), uint8_t((i * 5 + 1) % 64),
                                  uint8_t((i * 11 + 7) % 64)};
  }
  return screen;
}

void ExpectWindow(const WindowPicture& picture, const Words& want, const char* when) {
  ASSERT_EQ(picture.argb.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(picture.argb[i], want[i]) << when << ": window pixel " << i % size_t(picture.width)
                                        << ", " << i / size_t(picture.width);
  }
}

struct WindowSize {
  int width;
  int height;
};

void PrintTo(const WindowSize& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

class WindowPictureAtSize : public ::testing::TestWithParam<WindowSize> {};

TEST_P(WindowPictureAtSize, IsEveryPixelFromItsTapsWithBlackBars) {
  const WindowSize size = GetParam();
  auto screen = NoisyScreen(uint32_t(size.width * 7 + size.height));
  auto presented = std::make_unique<PresentedScreen>();
  PresentChanges(*presented, *screen);
  WindowPicture picture;
  ResizeWindowPicture(picture, size.width, size.height);
  const WindowArea area = UpdateWindowPicture(
      picture, *presented, RowsOf(ScreenArea{0, 0, kScreenWidth, kScreenHeight}));
  EXPECT_EQ(area, (WindowArea{picture.place.x, picture.place.y, picture.place.width,
                              picture.place.height}));
  ExpectWindow(picture, Reference(picture, *presented), "the whole screen");
}

// The taps themselves: picture pixel i samples the screen enlarged by whole numbers at its
// centre, and blends only where that centre falls between two enlarged pixels of different
// screen pixels.
TEST_P(WindowPictureAtSize, SamplesTheEnlargedScreenAtEachPixelsCentre) {
  const WindowSize size = GetParam();
  WindowPicture picture;
  ResizeWindowPicture(picture, size.width, size.height);
  const SharpScale scale = SharpScaleFor(picture.place, 1 << 20);
  // The centre of picture pixel i, less half a pixel, is ((2i + 1) E - S) / 2S enlarged pixels
  // for E enlarged pixels shown in S.
  auto check = [](const std::vector<PictureTap>& taps, int sourceSize, int multiple) {
    const int64_t enlarged = int64_t{sourceSize} * multiple;
    const int64_t shown = int64_t(taps.size());
    for (int64_t i = 0; i < shown; ++i) {
      const int64_t at = std::max<int64_t>((2 * i + 1) * enlarged - shown, 0);
      const int64_t pixel = at / (2 * shown);
      const int left = int(pixel / multiple);
      const int right = int(std::min(pixel + 1, enlarged - 1) / multiple);
      const PictureTap& tap = taps[size_t(i)];
      ASSERT_EQ(tap.first, left) << "pixel " << i;
      ASSERT_EQ(tap.second, right) << "pixel " << i;
      const double fraction = double(at % (2 * shown)) / double(2 * shown);
      ASSERT_NEAR(tap.weight, left == right ? 0.0 : fraction * 256, 1.0) << "pixel " << i;
    }
  };
  check(picture.columns, kScreenWidth, scale.columns);
  check(picture.rows, kScreenHeight, scale.rows);
}

// Whether picture pixel (x, y) lies between the first and the last pixel of its picture row
// that shows a changed pixel of either screen row the row is made from: what an update makes.
bool MadeAgain(const WindowPicture& picture, const RowChanges& rows, int x, int y) {
  const PictureTap& row = picture.rows[size_t(y)];
  const PictureTap& column = picture.columns[size_t(x)];
  const RowSpan& upper = rows[size_t(row.first)];
  const RowSpan& lower = rows[size_t(row.second)];
  int begin = kScreenWidth;
  int end = 0;
  for (const RowSpan* span : {&upper, &lower}) {
    if (span->begin >= span->end) continue;
    begin = std::min(begin, span->begin);
    end = std::max(end, span->end);
  }
  return column.second >= begin && column.first < end;
}

// Runs of random changes, small and large, scattered and in blocks, a present and an update
// after each: every window pixel made again is what making the whole picture gives, and every
// other is left alone (a poisoned word stays), even inside the area reported.
TEST_P(WindowPictureAtSize, UpdatedRowByRowIsTheWholePictureMadeAgain) {
  const WindowSize size = GetParam();
  std::mt19937 random(uint32_t(size.width + size.height * 3));
  auto screen = NoisyScreen(5);
  auto presented = std::make_unique<PresentedScreen>();
  WindowPicture picture;
  ResizeWindowPicture(picture, size.width, size.height);
  PresentChanges(*presented, *screen);
  UpdateWindowPicture(picture, *presented, presented->changedRows);
  constexpr uint32_t kPoison = 0x00ABCDEFu;  // no colour the picture makes: it has no alpha
  for (int step = 0; step < 12; ++step) {
    for (int patch = 0; patch < 1 + step % 4; ++patch) {
      const int x = int(random() % kScreenWidth);
      const int y = int(random() % kScreenHeight);
      const int width = int(random() % uint32_t(step % 3 == 0 ? 8 : kScreenWidth - x)) + 1;
      const int height = int(random() % uint32_t(step % 2 == 0 ? 3 : kScreenHeight - y)) + 1;
      for (int row = y; row < std::min(y + height, kScreenHeight); ++row) {
        for (int column = x; column < std::min(x + width, kScreenWidth); ++column) {
          screen->pixels[size_t(row) * kScreenWidth + size_t(column)] ^=
              uint8_t(1 + random() % 255);
        }
      }
    }
    for (int scattered = int(random() % 30); scattered > 0; --scattered) {
      screen->pixels[random() % kScreenBytes] ^= uint8_t(1 + random() % 255);
    }
    PresentChanges(*presented, *screen);
    const RowChanges& rows = presented->changedRows;
    const Words want = Reference(picture, *presented);
    const PictureRect& place = picture.place;
    for (int y = 0; y < place.height; ++y) {
      for (int x = 0; x < place.width; ++x) {
        if (MadeAgain(picture, rows, x, y)) continue;
        picture.argb[size_t(place.y + y) * size_t(picture.width) + size_t(place.x + x)] = kPoison;
      }
    }
    const WindowArea area = UpdateWindowPicture(picture, *presented, rows);
    for (int y = 0; y < place.height; ++y) {
      for (int x = 0; x < place.width; ++x) {
        const size_t i = size_t(place.y + y) * size_t(picture.width) + size_t(place.x + x);
        const int wx = place.x + x;
        const int wy = place.y + y;
        if (!MadeAgain(picture, rows, x, y)) {
          ASSERT_EQ(picture.argb[i], kPoison) << "step " << step << ": made " << wx << ", " << wy;
          continue;
        }
        ASSERT_EQ(picture.argb[i], want[i]) << "step " << step << " at " << wx << ", " << wy;
        ASSERT_TRUE(wx >= area.x && wx < area.x + area.width && wy >= area.y &&
                    wy < area.y + area.height)
            << "step " << step << ": " << wx << ", " << wy << " made outside the area reported";
      }
    }
    // Made whole again for the next step.
    for (size_t i = 0; i < want.size(); ++i) picture.argb[i] = want[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowPictureAtSize,
    ::testing::Values(WindowSize{960, 720}, WindowSize{1280, 960}, WindowSize{320, 240},
                      WindowSize{321, 241}, WindowSize{1000, 700}, WindowSize{700, 1000},
                      WindowSize{1920, 1080}, WindowSize{2560, 1600}, WindowSize{333, 250}),
    [](const auto& info) {
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// A window's own surface has rows wider than the window: the picture goes into each row's
// start, the rest of the row stays as it was, and a change makes the same pixels as in the
// picture's own words.
TEST(WindowPicture, MadeIntoRowsOfAnotherPitchIsTheSamePicture) {
  constexpr int kWidth = 1000;
  constexpr int kHeight = 700;
  constexpr int kPitch = kWidth + 24;
  auto screen = NoisyScreen(11);
  auto presented = std::make_unique<PresentedScreen>();
  WindowPicture own;
  ResizeWindowPicture(own, kWidth, kHeight);
  WindowPicture placed;
  PlaceWindowPicture(placed, kWidth, kHeight);
  EXPECT_TRUE(placed.argb.empty());
  Words surface(size_t(kPitch) * kHeight, 0xFF000000u);
  for (size_t i = 0; i < surface.size(); ++i) {
    if (int(i % kPitch) >= kWidth) surface[i] = 0x12345678u;
  }
  PresentChanges(*presented, *screen);
  for (int step = 0; step < 3; ++step) {
    const RowChanges changed = presented->changedRows;
    const WindowArea made = UpdateWindowPicture(own, *presented, changed);
    EXPECT_EQ(UpdateWindowPicture(placed, *presented, changed, surface.data(), kPitch), made);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kPitch; ++x) {
        const uint32_t want = x < kWidth ? own.argb[size_t(y) * kWidth + size_t(x)] : 0x12345678u;
        ASSERT_EQ(surface[size_t(y) * kPitch + size_t(x)], want)
            << "step " << step << " at " << x << ", " << y;
      }
    }
    for (int y = 30 * step; y < 30 * step + 20; ++y) {
      for (int x = 100; x < 190; ++x) screen->pixels[size_t(y) * kScreenWidth + size_t(x)] ^= 0x55;
    }
    PresentChanges(*presented, *screen);
  }
}

TEST(WindowPicture, AChangeOfNothingMakesNothing) {
  auto screen = NoisyScreen(9);
  auto presented = std::make_unique<PresentedScreen>();
  PresentChanges(*presented, *screen);
  WindowPicture picture;
  ResizeWindowPicture(picture, 960, 720);
  EXPECT_EQ(UpdateWindowPicture(picture, *presented, RowChanges{}), WindowArea{});
  for (uint32_t word : picture.argb) ASSERT_EQ(word, 0xFF000000u);
}

}  // namespace
}  // namespace cascadium
