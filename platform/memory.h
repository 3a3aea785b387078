// SPDX-License-Identifier: MIT
// Byte access to a selected memory block, and the real-mode segments the diffusion kernel's
// parameter words name.
//
// On this host a segment is a handle: a 16-bit selector standing for one contiguous block. The
// kernel's parameter words hold these selectors where the shipped program held paragraph
// addresses, and a block always begins at offset 0 of its segment.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cascadium {

struct ByteBlock {
  uint8_t* data = nullptr;
  uint32_t size = 0;
};

inline constexpr uint16_t kFlowBufferSegment = 0x1000;
inline constexpr uint16_t kDecayTableSegment = 0x2000;
inline constexpr uint16_t kKernelDataSegment = 0x3000;

struct Segment {
  uint16_t selector = 0;
  ByteBlock block;
};

struct SegmentMap {
  std::array<Segment, 4> segments{};
  int count = 0;
};

void MapSegment(SegmentMap& map, uint16_t selector, ByteBlock block);
// The block a selector stands for; an empty block for an unknown selector.
ByteBlock FindSegment(const SegmentMap& map, uint16_t selector);

struct ByteAccess {
  ByteBlock selected;
};

inline void SelectByteBlock(ByteAccess& access, ByteBlock block) { access.selected = block; }
inline uint8_t ReadByte(const ByteAccess& access, uint16_t offset) {
  return access.selected.data[offset];
}
inline void WriteByte(ByteAccess& access, uint16_t offset, int value) {
  access.selected.data[offset] = static_cast<uint8_t>(value);
}

// Whatever carries out machine code entered by a far call: the demo's own native routine, or an
// interpreter of the shipped bytes.
class MachineCodeRunner {
 public:
  virtual ~MachineCodeRunner() = default;
  // Runs the code at `offset` of `block`, which lies in segment `codeSegment`.
  virtual void FarCall(ByteBlock block, uint16_t codeSegment, uint16_t offset,
                       const SegmentMap& segments) = 0;
};

}  // namespace cascadium
