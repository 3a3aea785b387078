// SPDX-License-Identifier: MIT
// A video frame's picture made from the screen's indices and palette, as kit/still/still.h
// makes the PNG's (the same bytes), but row by row from the palette's bytes: the plain screen,
// or the 4:3 display shape at K times, whose rows each mix at most two screen rows and whose
// columns repeat each screen column K times. Into an image whose room is kept from frame to
// frame, so a video's frames allocate nothing after the first.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kit/still/still.h"
#include "platform/display.h"

namespace cascadium {

// The frame's size at `scale` (0: the plain 320 x 200 screen; K: 320K x 240K).
int VideoPictureWidth(int scale);
int VideoPictureHeight(int scale);

// The picture at `scale` into `image`, which keeps its room; equal to ScreenImage (scale 0)
// or DisplayShapeImage (scale K) of the same screen.
void MakeVideoPicture(std::span<const uint8_t, kScreenBytes> pixels,
                      const std::array<Rgb, 256>& palette, int scale, RgbImage& image);

}  // namespace cascadium
