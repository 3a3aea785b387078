// SPDX-License-Identifier: MIT
#include "platform/memory.h"

namespace cascadium {

void MapSegment(SegmentMap& map, uint16_t selector, ByteBlock block) {
  // A selector already mapped has its block replaced in place, so selectors stay unique and
  // FindSegment's first match is the only one.
  for (int i = 0; i < map.count; ++i) {
    if (map.segments[i].selector == selector) {
      map.segments[i].block = block;
      return;
    }
  }
  // A fifth distinct selector is not stored.
  if (map.count < static_cast<int>(map.segments.size())) map.segments[map.count++] = {selector, block};
}

ByteBlock FindSegment(const SegmentMap& map, uint16_t selector) {
  for (int i = 0; i < map.count; ++i) {
    if (map.segments[i].selector == selector) return map.segments[i].block;
  }
  return ByteBlock{};
}

}  // namespace cascadium
