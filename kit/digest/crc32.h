// CRC-32 as zip, PNG and gzip use it (reflected, polynomial 0xEDB88320, all ones in and out),
// fed in pieces: start from 0 and pass each result back in with the next piece.
#pragma once

#include <cstdint>
#include <span>

namespace cascadium {

uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace cascadium
