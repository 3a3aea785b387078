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

// One particle's move after its deposit, as AdvanceParticle makes it, in two parts. The first
// is straight code: the move, the draw, and the test for the rare turn, a respawn or a velocity
// the fixed-point fall does not cover; it returns whether the turn is rare. `p` is the record
// as it was before the move.
template <Escape kEscape>
[[gnu::always_inline]] inline bool MoveIsRare(Particle& record, const Particle& p,
                                              WideDraws& draws, float bottomLimit,
                                              const FallSteps& fall, bool& leaves) {
  constexpr bool kLeft = kEscape == Escape::kLeftOfTwo;
  leaves = MovePosition(&record, {bottomLimit, kLeft ? 2.0f : 69.0f, kLeft});
  draws.Step();
  return leaves | !FallIsFixedPoint(p.dy, fall);
}

// The second part of a common turn: the fall in fixed point.
[[gnu::always_inline]] inline void FallCommon(Particle& record, const Particle& p,
                                              const WideDraws& draws, const FallSteps& fall) {
  record.dy = FallFixedPoint(draws.scaled, fall, p.dy);
}

// The second part of a rare turn, out of line; it returns the draws as they are after it. Its
// arguments are values, and the call takes the fall's constants by address, so it is given the
// caller's own (`fall`), which stay in memory: the loops' draws and constants then stay values
// the compiler may keep in registers (WebAssembly keeps anything whose address is taken in
// memory, and would load and store it in every turn).
[[gnu::noinline]] WideDraws MoveRare(Particle& record, float oldDy, bool leaves,
                                     WideDraws draws, const FallSteps& fall,
                                     const EditionProfile& profile) {
  if (leaves) {
    // RespawnParticle. It replaces every field, the new position too.
    RandomSource spout{draws.State()};
    PlaceAtSpoutFast(record, spout, profile);
    return WideDraws::From(spout.state);
  }
  record.dy = FallFromState(draws.scaled, fall, oldDy);
  return draws;
}

constexpr int kAnyGravityPower = 1000;  // a pass for any divisor, as the constants give it

// One frame of the pass, plain, with the escape test fixed, so no test in the loop depends on
// the edition, and for the editions' gravity divisors (2^kGravityPower) the divisor too, so the
// fall's constants are the compiler's. The random state is worked on in a local: the byte
// stores into the flow buffer may alias anything, and the compiler would otherwise reload and
// store it around each one.
//
// The inner loop runs the common turns and leaves at a rare one, which is finished outside it:
// with no call in the loop, and few values live across it, the constants and the random state
// stay in registers (WebAssembly's compilers otherwise keep them in memory, reloaded in every
// turn, and the random state's chain then runs through a store and a load).
//
// Each byte goes out last in its particle's turn, after the move: a byte store may alias
// anything, so every load after it would be made again (WebAssembly makes them all), and the
// constants are copied into locals for the same reason.
template <Escape kEscape, int kGravityPower>
void PlainPass(Particle* records, int count, const PassConstants constants, RandomSource& random,
               const EditionProfile& profile) {
  FallSteps fall = constants.fall;
  if constexpr (kGravityPower != kAnyGravityPower) {
    constexpr FallSteps kFall = MakeFallSteps(PowerOfTwo(kGravityPower), WideDraws::kShift);
    static_assert(kFall.exact);
    fall = kFall;
  }
  uint8_t* const buffer = constants.buffer;
  const RowLookups* const rows = constants.rows;
  const float bottomLimit = constants.bottomLimit;
  WideDraws draws = WideDraws::From(random.state);
  Particle* record = records;
  Particle* const end = records + count;
  while (record != end) {
    Particle p;
    uint32_t offset = 0;
    uint8_t colour = 0;
    bool leaves = false;
    for (; record != end; ++record) {
      p = *record;
      const uint32_t r = DepositRowNear(p.y);
      colour = static_cast<uint8_t>(rows->colour[r]);
      offset = DepositOffsetNear(rows->offset[r], p.x);
      if (MoveIsRare<kEscape>(*record, p, draws, bottomLimit, fall, leaves)) [[unlikely]] {
        break;
      }
      FallCommon(*record, p, draws, fall);
      buffer[offset] = colour;
    }
    if (record == end) break;
    draws = MoveRare(*record, p.dy, leaves, draws, constants.fall, profile);
    buffer[offset] = colour;
    ++record;
  }
  random.state = draws.State();
}

template <int kGravityPower>
void PlainPassFor(bool left, Particle* records, int count, const PassConstants& constants,
                  RandomSource& random, const EditionProfile& profile) {
  (left ? PlainPass<Escape::kLeftOfTwo, kGravityPower>
        : PlainPass<Escape::kRightOf69, kGravityPower>)(records, count, constants, random,
                                                         profile);
}

// The same with the smooth deposit, whose blends read the bytes they change.
template <Escape kEscape>
void SmoothPass(Particle* records, int count, const PassConstants constants,
                const LookupTables& tables, ByteAccess& bytes, RandomSource& random,
                const EditionProfile& profile) {
  const PassConstants c = constants;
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
    bool leaves = false;
    if (MoveIsRare<kEscape>(record, p, draws, c.bottomLimit, c.fall, leaves)) [[unlikely]] {
      draws = MoveRare(record, p.dy, leaves, draws, constants.fall, profile);
    } else {
      FallCommon(record, p, draws, c.fall);
    }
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
    // The editions' divisors, 1 and 8, each with a pass of its own.
    switch (fall.scale - MakeFallSteps(1.0f, WideDraws::kShift).scale) {
      case 0:
        PlainPassFor<0>(left, records, n, constants, random, profile);
        break;
      case 3:
        PlainPassFor<3>(left, records, n, constants, random, profile);
        break;
      default:
        PlainPassFor<kAnyGravityPower>(left, records, n, constants, random, profile);
        break;
    }
  }
}

}  // namespace cascadium
