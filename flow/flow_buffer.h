// SPDX-License-Identifier: MIT
// The off-screen picture the cascade lives in, and the four tables built once at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "editions/edition_profile.h"
#include "platform/memory.h"
#include "platform/random.h"

namespace cascadium {

inline constexpr int kFlowColumns = 72;
inline constexpr int kFlowRows = 152;
inline constexpr int kFlowHeaderBytes = 4;
inline constexpr int kFlowBufferBytes = kFlowHeaderBytes + kFlowColumns * kFlowRows;  // 10948
inline constexpr int kFlowStartColour = 4;

// An image block: width in bits (576), height (152), then 152 rows of 72 palette indices.
// Every offset into it counts from the first header byte.
struct FlowBuffer {
  alignas(16) std::array<uint8_t, kFlowBufferBytes> bytes{};
};

inline ByteBlock AsByteBlock(FlowBuffer& flow) { return {flow.bytes.data(), kFlowBufferBytes}; }
inline uint8_t FlowPixel(const FlowBuffer& flow, int column, int row) {
  return flow.bytes[kFlowHeaderBytes + row * kFlowColumns + column];
}

struct LookupTables {
  alignas(16) std::array<int16_t, kMaxDecayTop + 1> decay{};
  std::array<int16_t, 1001> shimmer{};
  std::array<int16_t, kFlowRows> shade{};
  std::array<int16_t, kFlowRows> rowOffset{};
};

inline ByteBlock DecayTableBlock(LookupTables& tables) {
  return {reinterpret_cast<uint8_t*>(tables.decay.data()),
          static_cast<uint32_t>(tables.decay.size() * sizeof(int16_t))};
}

// Writes the header, selects the buffer for byte access and fills every pixel with colour 4.
void InitFlowBuffer(FlowBuffer& flow, ByteAccess& bytes);
// Fills the decay table, the shimmer table (1001 draws), then the shade and row-offset tables.
void BuildLookupTables(LookupTables& tables, RandomSource& random, const EditionProfile& profile);

}  // namespace cascadium
