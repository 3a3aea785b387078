#include "flow/deposit.h"

#include "platform/extended_math.h"

namespace cascadium {
namespace {

void BlendByte(ByteAccess& bytes, int offset, int colour, Extended first, Extended second) {
  auto at = static_cast<uint16_t>(offset);
  int b = ReadByte(bytes, at);
  WriteByte(bytes, at, Blend(colour, b, first, second));
}

void BlendByteExact(uint8_t* pixel, int colour, int64_t weight) {
  *pixel = static_cast<uint8_t>(BlendExact(colour, *pixel, weight));
}

// The per-frame constants of the pass, looked up once.
struct PassConstants {
  uint8_t* buffer;
  const int16_t* shade;
  const int16_t* rowOffset;
  int shimmerIndex;
  int shimmer;  // the frame's shimmer value
  float bottomLimit;
  FallSteps fall;
};

// The deposits of one frame. A deposit reads only its own particle's position and writes only
// the flow buffer, and a move never reads the buffer, so depositing every particle before
// moving any leaves the buffer, the particles and the random state exactly as depositing and
// moving them one after the other does. Two short loops keep more particles in flight than
// one long one.
template <bool kSmooth>
void DepositAll(const Particle* records, int count, const PassConstants c,
                const LookupTables& tables, ByteAccess& bytes) {
  if constexpr (!kSmooth) {
    // Each store goes out one particle late. Its address is the end of a long chain (round,
    // look up, convert, add, round), and a store still waiting for its address holds up the
    // next particle's loads; the stores keep their order, so the bytes are the same.
    int offset = 0;
    uint8_t colour = 0;
    bool pending = false;
    for (int i = 0; i < count; ++i) {
      const Particle p = records[i];
      const int r = DepositRowFast(p.y);
      if (pending) c.buffer[offset] = colour;
      colour = static_cast<uint8_t>(c.shimmer + c.shade[r]);
      offset = DepositOffsetFast(c.rowOffset[r], p.x);
      pending = true;
    }
    if (pending) c.buffer[offset] = colour;
  } else {
    for (int i = 0; i < count; ++i) {
      const Particle p = records[i];
      const int r = DepositRowFast(p.y);
      const int colour = static_cast<int16_t>(c.shimmer + c.shade[r]);
      const int offset = DepositOffsetFast(c.rowOffset[r], p.x);
      if (SmoothBlendIsExact(p.x, p.y, colour)) {
        constexpr int64_t kOne = int64_t{1} << kWeightBits;
        const int64_t fx = ScaledFraction(p.x);
        const int64_t fy = ScaledFraction(p.y);
        uint8_t* base = c.buffer + offset;
        // The weights of DepositParticle's four blends, in its order.
        BlendByteExact(base, colour, fx * fy);
        BlendByteExact(base + 1, colour, (kOne - fx) * fy);
        BlendByteExact(base + kFlowColumns, colour, (kOne - fy) * fx);
        BlendByteExact(base + kFlowColumns + 1, colour, (kOne - fx) * (kOne - fy));
      } else {
        // Fractions finer than 2^-23 (a particle left of x = 1 or above y = 1, only ever seen
        // in the first frames): the extended arithmetic itself.
        DepositParticle(p, c.shimmerIndex, true, tables, bytes);
      }
    }
  }
}

// The moves of one frame, with the escape test fixed, so the loop holds no test the data could
// make unpredictable but one rare branch: a respawn, or a velocity the fixed-point fall does
// not cover. The random state is worked on in a local, which the compiler can keep in a
// register.
template <Escape kEscape>
void AdvanceAll(Particle* records, int count, const PassConstants c, RandomSource& random,
                const EditionProfile& profile) {
  RandomSource draws = random;
  for (int i = 0; i < count; ++i) {
    Particle& record = records[i];
    const Particle p = record;
    const float x = SumOfSingles(p.x, p.dx);
    const float y = SumOfSingles(p.y, p.dy);
    NextRandom(draws);
    const bool escaped = kEscape == Escape::kLeftOfTwo ? x < 2.0f : x > 69.0f;
    const bool leaves = (y > c.bottomLimit) | escaped;
    if (leaves | !FallIsFixedPoint(p.dy, c.fall)) [[unlikely]] {
      if (leaves) {
        // Copies, so that neither the particle nor the random state has its address taken.
        Particle fresh;
        RandomSource respawnDraws = draws;
        RespawnParticle(fresh, respawnDraws, profile);
        draws = respawnDraws;
        record = fresh;
      } else {
        record.x = x;
        record.y = y;
        record.dy = FallFromState(draws.state, c.fall, p.dy);
      }
    } else {
      record.x = x;
      record.y = y;
      record.dy = FallFixedPoint(draws.state, c.fall, p.dy);
    }
  }
  random = draws;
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
  const FallSteps fall = MakeFallSteps(profile.gravityDivisor);
  if (!fall.exact) {
    // A divisor that is no power of two needs the division itself, particle by particle.
    for (int i = 1; i <= pass.activeCount; ++i) {
      Particle& particle = ParticleAt(particles, i);
      DepositParticle(particle, shimmer, pass.smooth, tables, bytes);
      AdvanceParticle(particle, random, profile);
    }
    return;
  }
  if (pass.activeCount <= 0) return;
  const PassConstants constants{bytes.selected.data,     tables.shade.data(),
                                tables.rowOffset.data(), shimmer,
                                tables.shimmer[shimmer], profile.bottomLimit,
                                fall};
  Particle* records = &ParticleAt(particles, 1);
  if (pass.smooth) {
    DepositAll<true>(records, pass.activeCount, constants, tables, bytes);
  } else {
    DepositAll<false>(records, pass.activeCount, constants, tables, bytes);
  }
  if (profile.escapeTest == Escape::kLeftOfTwo) {
    AdvanceAll<Escape::kLeftOfTwo>(records, pass.activeCount, constants, random, profile);
  } else {
    AdvanceAll<Escape::kRightOf69>(records, pass.activeCount, constants, random, profile);
  }
}

}  // namespace cascadium
