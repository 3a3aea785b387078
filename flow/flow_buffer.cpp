// SPDX-License-Identifier: MIT
#include "flow/flow_buffer.h"

#include "platform/extended_math.h"

namespace cascadium {

// The buffer has to be selected before the fill, because WriteByte goes through the selected
// block; it is still selected on return.
void InitFlowBuffer(FlowBuffer& flow, ByteAccess& bytes) {
  flow.bytes.fill(0);
  constexpr uint16_t kWidthInBits = kFlowColumns * 8;
  // The header is low byte first: 576 is 0x240, stored as 0x40 then 0x02.
  flow.bytes[0] = kWidthInBits & 0xFF;
  flow.bytes[1] = kWidthInBits >> 8;
  flow.bytes[2] = kFlowRows & 0xFF;
  flow.bytes[3] = kFlowRows >> 8;
  SelectByteBlock(bytes, AsByteBlock(flow));
  for (int offset = kFlowHeaderBytes; offset < kFlowBufferBytes; ++offset) {
    WriteByte(bytes, static_cast<uint16_t>(offset), kFlowStartColour);
  }
}

void BuildLookupTables(LookupTables& tables, RandomSource& random, const EditionProfile& profile) {
  // Clearing first leaves zero in every decay entry outside decayStart to decayTop.
  tables = LookupTables{};
  for (int i = profile.decayStart; i <= profile.decayTop; ++i) {
    switch (profile.decayFormula) {
      case Decay::kQuarterLessOneAndHalf:
        tables.decay[i] = QuarterLessOneAndHalf(i);
        break;
      case Decay::kOver428:
        tables.decay[i] = DividedBySingle(i, 4.28f);
        break;
      case Decay::kOver54:
        tables.decay[i] = DividedBySingle(i, 5.4f);
        break;
    }
  }
  for (auto& entry : tables.shimmer) entry = ShimmerFromDraw(NextRandom(random));
  for (int i = 0; i < kFlowRows; ++i) {
    tables.shade[i] = profile.shadeFormula == Shade::kNarrowBright ? HeightShade(i, 7, 243)
                                                                   : HeightShade(i, 247, 3);
    // 77 is 4 header bytes plus a row of 72 plus 1, so entry 0 points at row 1, column 1.
    tables.rowOffset[i] = static_cast<int16_t>(kFlowColumns * i + 77);
  }
}

}  // namespace cascadium
