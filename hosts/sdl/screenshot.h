// SPDX-License-Identifier: MIT
// F12's picture: the screen at four times the display's 4:3 shape as a PNG (or, in square
// pixels, 1280 x 800: each pixel four by four), under the next free name
// cascadium-<edition>-NNNN.png in a directory, never over a file already there.
#pragma once

#include <string>
#include <string_view>

#include "kit/present/present.h"
#include "kit/still/still.h"

namespace cascadium {

inline constexpr int kScreenshotScale = 4;

struct ScreenshotResult {
  std::string path;   // the file written, as the user named its directory
  std::string error;  // why nothing was written; empty on success
};

// Writes the picture under a temporary name and links it to one more than the highest number
// already taken; the temporary file is gone either way. Out of memory is thrown as
// std::bad_alloc.
// Empty, or why a file named `path` would meet a screenshot saved in `directory`: it is in that
// directory under a name the screenshots take, and whichever is put in place last would
// replace the other.
std::string ScreenshotsMayTake(const std::string& path, const std::string& directory,
                               std::string_view edition);

ScreenshotResult SaveScreenshot(const ScreenSnapshot& screen, const std::string& directory,
                                std::string_view edition,
                                PictureAspect aspect = PictureAspect::kDisplay);

// The screen as F12 saves it in square pixels: each pixel a square of `scale` x `scale`.
RgbImage SquarePixelImage(const ScreenSnapshot& screen, int scale);

}  // namespace cascadium
