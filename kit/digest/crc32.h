// SPDX-License-Identifier: MIT
// CRC-32 as zip, PNG and gzip use it (reflected, polynomial 0xEDB88320, all ones in and out),
// fed in pieces: start from 0 and pass each result back in with the next piece.
#pragma once

#include <cstdint>
#include <span>

namespace cascadium {

// Where the processor multiplies without carries (x86's PCLMULQDQ) long pieces are folded 64
// bytes at a time; everywhere else, and for short pieces, the portable table steps run. Both
// give the same value on every host.
uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes);
// The portable table steps alone, the twin the folding is proven against.
uint32_t UpdateCrc32Tables(uint32_t crc, std::span<const uint8_t> bytes);
// Whether UpdateCrc32 folds on this processor.
bool Crc32Folds();

}  // namespace cascadium
