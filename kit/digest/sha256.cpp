// SPDX-License-Identifier: MIT
#include "kit/digest/sha256.h"

namespace cascadium {
namespace {

// Hashes a message in 64-byte blocks: input is cut into blocks, each is mixed into eight running
// words, and finishing pads the tail and writes those words out big-endian. Bytes short of a block
// wait in the state between calls, so how a message is split does not change its digest. Each
// message needs a fresh state, its updates in order, then one finish.
constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

// The count must be 1 to 31: at 0 the left shift would be by 32, which is undefined.
constexpr uint32_t RotateRight(uint32_t value, int count) {
  return (value >> count) | (value << (32 - count));
}

void CompressBlock(std::array<uint32_t, 8>& hash, const uint8_t* block) {
  std::array<uint32_t, 64> w{};
  for (int i = 0; i < 16; ++i) {
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 |
           uint32_t{block[4 * i + 2]} << 8 | uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
  uint32_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    uint32_t choice = (e & f) ^ (~e & g);
    uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
    uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = s0 + majority;
    // Moved from h down, so each variable takes its neighbour's old value before that is
    // overwritten.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  hash[0] += a;
  hash[1] += b;
  hash[2] += c;
  hash[3] += d;
  hash[4] += e;
  hash[5] += f;
  hash[6] += g;
  hash[7] += h;
}

}  // namespace

void UpdateSha256(Sha256State& state, std::span<const uint8_t> bytes) {
  state.totalBytes += bytes.size();
  size_t at = 0;
  while (at < bytes.size()) {
    // Blocks are compressed straight from the input only while nothing is buffered; otherwise the
    // waiting bytes, which come earlier in the message, would be hashed after them.
    if (state.blockFill == 0 && bytes.size() - at >= state.block.size()) {
      CompressBlock(state.hash, bytes.data() + at);
      at += state.block.size();
      continue;
    }
    state.block[state.blockFill++] = bytes[at++];
    if (state.blockFill == state.block.size()) {
      CompressBlock(state.hash, state.block.data());
      state.blockFill = 0;
    }
  }
}

Sha256Digest FinishSha256(Sha256State& state) {
  // Taken before the padding goes through UpdateSha256, which would count it into totalBytes.
  const uint64_t messageBits = state.totalBytes * 8;
  // A 1 bit, zeros up to 56 bytes into a block, then the length in bits, big-endian.
  std::array<uint8_t, 72> padding{};
  padding[0] = 0x80;
  // The length fills a block's last 8 bytes, so with 56 or more bytes waiting the padding runs
  // into another block. A fill of 3 gives 53 + 8 = 61 bytes, ending at 64; a fill of 56 gives 64 +
  // 8 = 72, ending at 128 and using the whole array.
  size_t zeros = (state.blockFill < 56 ? 56 : 120) - state.blockFill;
  for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<uint8_t>(messageBits >> (56 - 8 * i));
  UpdateSha256(state, std::span(padding.data(), zeros + 8));
  Sha256Digest digest{};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state.hash[i] >> (24 - 8 * j));
  }
  return digest;
}

Sha256Digest Sha256Of(std::span<const uint8_t> bytes) {
  Sha256State state;
  UpdateSha256(state, bytes);
  return FinishSha256(state);
}

std::string DigestHex(const Sha256Digest& digest) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text.push_back(kHexDigits[byte >> 4]);
    text.push_back(kHexDigits[byte & 15]);
  }
  return text;
}

}  // namespace cascadium
