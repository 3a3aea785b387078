// SPDX-License-Identifier: MIT
#include "flow/deposit.h"

#include <array>
#include <cstddef>

#include "flow/particle_arithmetic.h"
#include "flow/spout.h"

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

// What the pass looks up once a frame: for every row index a deposit can take, the row's offset
// as DepositOffsetNear takes it and the frame's colour (shimmer plus shade), and the fall's
// constants.
struct RowLookups {
  std::array<double, kFlowRows> offset;
  std::array<int16_t, kFlowRows> colour;
};

struct PassConstants {
  uint8_t* buffer;
  const RowLookups* rows;
  int shimmerIndex;
  float bottomLimit;
  FallSteps fall;
};

RowLookups MakeRowLookups(const LookupTables& tables, int shimmer) {
  RowLookups rows;
  for (int r = 0; r < kFlowRows; ++r) {
    rows.offset[r] = RoundingRowOffset(tables.rowOffset[r]);
    rows.colour[r] = static_cast<int16_t>(tables.shimmer[shimmer] + tables.shade[r]);
  }
  return rows;
}

static_assert(sizeof(Particle) == 16 && offsetof(Particle, dx) == 8,
              "MovePosition takes a record as x, y, dx, dy");

// The random state as the pass carries it: 2^8 times the state, in 32 bits. The generator works
// modulo 2^24, which the 32-bit multiply and add then keep by themselves, with the increment
// scaled alike: a step is one multiply and one add, the pass's critical path, and no mask.
struct WideDraws {
  uint32_t scaled;
  static constexpr int kShift = 8;
  static WideDraws From(uint32_t state) { return {state << kShift}; }
  void Step() { scaled = scaled * kRandomMultiplier + (kRandomIncrement << kShift); }
  uint32_t State() const { return scaled >> kShift; }
};

// One particle's move after its deposit, as AdvanceParticle makes it. All but one rare branch
// is straight code: the branch is taken for a respawn, or for a velocity the fixed-point fall
// does not cover. `p` is the record as it was before the move.
template <Escape kEscape>
[[gnu::always_inline]] inline void MoveParticle(Particle& record, const Particle& p,
                                                WideDraws& draws, const PassConstants& c,
                                                const EditionProfile& profile) {
  constexpr bool kLeft = kEscape == Escape::kLeftOfTwo;
  const bool leaves = MovePosition(&record, {c.bottomLimit, kLeft ? 2.0f : 69.0f, kLeft});
  draws.Step();
  if (leaves | !FallIsFixedPoint(p.dy, c.fall)) [[unlikely]] {
    if (leaves) {
      // RespawnParticle, inline. It replaces every field, the new position too.
      RandomSource spout{draws.State()};
      PlaceAtSpoutFast(record, spout, profile);
      draws = WideDraws::From(spout.state);
    } else {
      record.dy = FallFromState(draws.scaled, c.fall, p.dy);
    }
  } else {
    record.dy = FallFixedPoint(draws.scaled, c.fall, p.dy);
  }
}

// One frame of the pass, plain, with the escape test fixed, so no test in the loop depends on
// the edition. The random state is worked on in a local: the byte stores into the flow buffer
// may alias anything, and the compiler would otherwise reload and store it around each one.
//
// Each byte goes out last in its particle's turn, after the move: a byte store may alias
// anything, so every load after it would be made again (WebAssembly makes them all), and the
// constants are copied into locals for the same reason. Its address (an addition, a look-up,
// an addition) is ready early enough that holding the byte back to the next particle's turn,
// which once hid a longer chain of conversions, now only costs the loop two copies a particle.
template <Escape kEscape>
void PlainPass(Particle* records, int count, const PassConstants constants, RandomSource& random,
               const EditionProfile& profile) {
  const PassConstants c = constants;
  WideDraws draws = WideDraws::From(random.state);
  for (int i = 0; i < count; ++i) {
    Particle& record = records[i];
    const Particle p = record;
    const uint32_t r = DepositRowNear(p.y);
    const auto colour = static_cast<uint8_t>(c.rows->colour[r]);
    const uint32_t offset = DepositOffsetNear(c.rows->offset[r], p.x);
    MoveParticle<kEscape>(record, p, draws, c, profile);
    c.buffer[offset] = colour;
  }
  random.state = draws.State();
}

// The same with the smooth deposit, whose blends read the bytes they change.
template <Escape kEscape>
void SmoothPass(Particle* records, int count, const PassConstants c, const LookupTables& tables,
                ByteAccess& bytes, RandomSource& random, const EditionProfile& profile) {
  WideDraws draws = WideDraws::From(random.state);
  for (int i = 0; i < count; ++i) {
    Particle& record = records[i];
    const Particle p = record;
    const uint32_t r = DepositRowNear(p.y);
    const int colour = c.rows->colour[r];
    const uint32_t offset = DepositOffsetNear(c.rows->offset[r], p.x);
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
      // Fractions finer than 2^-23 (a particle left of x = 1 or above y = 1, only ever seen in
      // the first frames): the extended arithmetic itself.
      DepositParticle(p, c.shimmerIndex, true, tables, bytes);
    }
    MoveParticle<kEscape>(record, p, draws, c, profile);
  }
  random.state = draws.State();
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

void RunParticlePass(ParticleSet& particles, const ParticlePassSettings& pass,
                     const LookupTables& tables, ByteAccess& bytes, RandomSource& random,
                     const EditionProfile& profile) {
  const int shimmer = ShimmerIndex(pass.frameCount);
  // The fall takes the state as the pass carries it, 2^8 times itself.
  const FallSteps fall = MakeFallSteps(profile.gravityDivisor, WideDraws::kShift);
  if (!fall.exact) {
    // A divisor that is no power of two (or one beyond 2^3, which no edition has) needs the
    // division itself, particle by particle.
    for (int i = 1; i <= pass.activeCount; ++i) {
      Particle& particle = ParticleAt(particles, i);
      DepositParticle(particle, shimmer, pass.smooth, tables, bytes);
      AdvanceParticle(particle, random, profile);
    }
    return;
  }
  if (pass.activeCount <= 0) return;
  const RowLookups rows = MakeRowLookups(tables, shimmer);
  const PassConstants constants{bytes.selected.data, &rows, shimmer, profile.bottomLimit, fall};
  Particle* records = &ParticleAt(particles, 1);
  const int n = pass.activeCount;
  const bool left = profile.escapeTest == Escape::kLeftOfTwo;
  if (pass.smooth) {
    (left ? SmoothPass<Escape::kLeftOfTwo> : SmoothPass<Escape::kRightOf69>)(
        records, n, constants, tables, bytes, random, profile);
  } else {
    (left ? PlainPass<Escape::kLeftOfTwo> : PlainPass<Escape::kRightOf69>)(records, n, constants,
                                                                            random, profile);
  }
}

}  // namespace cascadium
