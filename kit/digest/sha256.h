// SPDX-License-Identifier: MIT
// SHA-256 of a byte sequence, fed in pieces of any size. Our own, with nothing beneath it but
// the standard library, so that every host the demo builds for (cross compilers, WebAssembly)
// can hash its outputs the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cascadium {

using Sha256Digest = std::array<uint8_t, 32>;

struct Sha256State {
  std::array<uint32_t, 8> hash{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> block{};
  size_t blockFill = 0;
  uint64_t totalBytes = 0;
};

void UpdateSha256(Sha256State& state, std::span<const uint8_t> bytes);
// Pads the message and gives its digest; the state is spent afterwards.
Sha256Digest FinishSha256(Sha256State& state);

Sha256Digest Sha256Of(std::span<const uint8_t> bytes);
// Lower-case hexadecimal, 64 characters, as sha256sum prints it.
std::string DigestHex(const Sha256Digest& digest);

}  // namespace cascadium
