// SPDX-License-Identifier: MIT
#include "kit/script/dumps.h"

#include "kit/replay/run_digests.h"
#include "platform/text.h"

namespace cascadium {

// Flattens the palette, the particles and the text screen into byte vectors in a fixed order, with
// no header or padding between entries. Particles go through the same record form as the replay
// digests, so a dump and a check describe the same bytes.
std::vector<uint8_t> PaletteBytes(const Display& display) {
  std::vector<uint8_t> bytes;
  for (const Rgb& entry : display.dac.entries) bytes.insert(bytes.end(), entry.begin(), entry.end());
  return bytes;
}

std::vector<uint8_t> ParticleBytes(ParticleSet& particles) {
  std::vector<uint8_t> bytes;
  // ParticleAt counts from 1, so the loop includes the capacity itself.
  for (int i = 1; i <= particles.capacity; ++i) {
    const auto record = ParticleRecordBytes(ParticleAt(particles, i));
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

std::vector<uint8_t> TextBytes(const Display& display) {
  std::vector<uint8_t> bytes;
  // Rows and columns count from 1 too, and full-width rows are taken whatever width is in use.
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextMaxColumns; ++column) {
      const TextCell& cell = TextCellAt(display, row, column);
      bytes.push_back(cell.character);
      bytes.push_back(cell.attribute);
    }
  }
  return bytes;
}

}  // namespace cascadium
