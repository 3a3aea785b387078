/*
 * Flattens the palette, the particle records and the text screen into byte vectors with a fixed
 * order, so that dumps from different hosts compare byte for byte.
 */
#include "tools/capture/dumps.h"

#include "platform/bit_cast.h"
#include "platform/text.h"

namespace cascadium {
namespace {

void AppendLittleEndian(std::vector<uint8_t>& out, float value) {
  auto bits = bit_cast<uint32_t>(value);
  // Shifting the value, not copying its memory, puts the low byte first on any host: 1.0f,
  // 0x3F800000, becomes 00 00 80 3F.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> PaletteBytes(const Display& display) {
  std::vector<uint8_t> bytes;
  for (const Rgb& entry : display.dac.entries) bytes.insert(bytes.end(), entry.begin(), entry.end());
  return bytes;
}

std::vector<uint8_t> ParticleBytes(ParticleSet& particles) {
  std::vector<uint8_t> bytes;
  // Records count from 1, and all up to the capacity are written.
  for (int i = 1; i <= particles.capacity; ++i) {
    const Particle& p = ParticleAt(particles, i);
    for (float field : {p.x, p.y, p.dx, p.dy}) AppendLittleEndian(bytes, field);
  }
  return bytes;
}

std::vector<uint8_t> TextBytes(const Display& display) {
  std::vector<uint8_t> bytes;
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
