// SPDX-License-Identifier: MIT
// Still pictures of the screen in its palette colours: the plain 320 x 200 picture, the
// picture at the real display's 4:3 shape, and PNG files of them. The capture tool's --png and
// the window's F12 both write them, so the two give the same bytes for the same screen.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/display.h"

namespace cascadium {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, three bytes a pixel
};

// The 320 x 200 screen in its palette colours.
RgbImage ScreenImage(std::span<const uint8_t, kScreenBytes> pixels,
                     const std::array<Rgb, 256>& palette);
RgbImage ScreenImage(const Display& display);
// The screen at K times the real display's 4:3 shape (320K x 240K): each pixel K wide, and the
// rows stretched by 1.2 with an area-weighted step so no row is doubled unevenly.
RgbImage DisplayShapeImage(std::span<const uint8_t, kScreenBytes> pixels,
                           const std::array<Rgb, 256>& palette, int scale);
RgbImage DisplayShapeImage(const Display& display, int scale);

// The text screen as kit/present/text_picture.h draws it, at `scale` times 640 x 400.
RgbImage TextScreenImage(const TextState& text, int scale);

// Writes a PNG; false with `error` saying why on failure ("No space left on device"), without
// naming the file. Out of memory is thrown as std::bad_alloc.
bool WritePng(std::FILE* file, const RgbImage& image, std::string& error);

// Reads a PNG of any kind as 8-bit RGB, from a file or from its bytes in memory; nullopt with
// `error` set on failure.
std::optional<RgbImage> ReadPng(const std::string& path, std::string& error);
std::optional<RgbImage> ReadPng(std::span<const uint8_t> bytes, std::string& error);

}  // namespace cascadium
