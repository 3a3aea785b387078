// SPDX-License-Identifier: MIT
// Palette indices into XRGB8888 words, as the core hands its frames to the frontend.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/display.h"

namespace cascadium {

// A palette ready for conversion: its 0xFFRRGGBB words, and the same words' red, green and blue
// bytes as three tables of their own.
struct PaletteTables {
  std::array<uint32_t, 256> words{};
  alignas(64) std::array<uint8_t, 256> red{};
  alignas(64) std::array<uint8_t, 256> green{};
  alignas(64) std::array<uint8_t, 256> blue{};
};

PaletteTables MakePaletteTables(const std::array<Rgb, 256>& palette);

// `count` indices through the palette into `out`. Where the processor has AVX-512 with byte
// permutes (VBMI) 64 indices are looked up at once in the byte tables; everywhere else the
// portable word lookup runs. Both write the same words on every host.
void ConvertPixels(const uint8_t* pixels, uint32_t* out, std::size_t count,
                   const PaletteTables& tables);
// ConvertPixels over `rows` rows of `width` pixels, each `stride` on from the last in both.
void ConvertPixelRows(const uint8_t* pixels, uint32_t* out, std::size_t stride,
                      std::size_t width, std::size_t rows, const PaletteTables& tables);
// The portable word lookup alone, the twin the byte permutes are proven against.
void ConvertPixelsByWords(const uint8_t* pixels, uint32_t* out, std::size_t count,
                          const PaletteTables& tables);
// Whether ConvertPixels permutes bytes on this processor.
bool ConvertsByPermutes();

}  // namespace cascadium
