#include "flow/deposit.h"

#include "platform/extended_math.h"

namespace cascadium {
namespace {

void BlendByte(ByteAccess& bytes, int offset, int colour, Extended first, Extended second) {
  auto at = static_cast<uint16_t>(offset);
  int b = ReadByte(bytes, at);
  WriteByte(bytes, at, Blend(colour, b, first, second));
}

}  // namespace

void DepositParticle(const Particle& particle, int shimmer, bool smooth,
                     const LookupTables& tables, ByteAccess& bytes) {
  int r = DepositRow(particle.y);
  int colour = static_cast<int16_t>(tables.shimmer[shimmer] + tables.shade[r]);
  int offset = DepositOffset(tables.rowOffset[r], particle.x);
  if (!smooth) {
    WriteByte(bytes, static_cast<uint16_t>(offset), colour);
    return;
  }
  float fx = Fraction(particle.x);
  float fy = Fraction(particle.y);
  // Each pixel of the square takes the weight the usual bilinear splat gives the pixel
  // diagonally opposite it; the shipped cascade looks the way it does because of that.
  BlendByte(bytes, offset, colour, Extended{fx}, Extended{fy});
  BlendByte(bytes, offset + 1, colour, Complement(fx), Extended{fy});
  BlendByte(bytes, offset + kFlowColumns, colour, Complement(fy), Extended{fx});
  BlendByte(bytes, offset + kFlowColumns + 1, colour, Complement(fx), Complement(fy));
}

void RunParticlePass(ParticleSet& particles, const ParticlePass& pass, const LookupTables& tables,
                     ByteAccess& bytes, RandomSource& random, const EditionProfile& profile) {
  const int shimmer = ShimmerIndex(pass.frameCount);
  for (int i = 1; i <= pass.activeCount; ++i) {
    Particle& particle = ParticleAt(particles, i);
    DepositParticle(particle, shimmer, pass.smooth, tables, bytes);
    AdvanceParticle(particle, random, profile);
  }
}

}  // namespace cascadium
