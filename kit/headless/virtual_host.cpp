// SPDX-License-Identifier: MIT
#include "kit/headless/virtual_host.h"

#include <algorithm>
#include <array>

namespace cascadium {
namespace {

// A 128-bit count in 32-bit limbs, lowest first: every host has 64-bit arithmetic, not every
// host a 128-bit integer (32-bit ARM has none).
using Limbs = std::array<uint32_t, 4>;

Limbs Product(uint64_t a, uint64_t b) {
  Limbs result{};
  const uint32_t x[2] = {static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32)};
  const uint32_t y[2] = {static_cast<uint32_t>(b), static_cast<uint32_t>(b >> 32)};
  for (int i = 0; i < 2; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < 2; ++j) {
      // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: no step overflows.
      const uint64_t t = uint64_t{x[i]} * y[j] + result[i + j] + carry;
      result[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    result[i + 2] = static_cast<uint32_t>(carry);
  }
  return result;
}

// Divides in place and returns the remainder; the partial remainder stays below the divisor, so
// it and the next limb fit 64 bits.
uint32_t DivideInPlace(Limbs& limbs, uint32_t divisor) {
  uint64_t remainder = 0;
  for (int i = 3; i >= 0; --i) {
    const uint64_t part = remainder << 32 | limbs[i];
    limbs[i] = static_cast<uint32_t>(part / divisor);
    remainder = part % divisor;
  }
  return static_cast<uint32_t>(remainder);
}

constexpr uint32_t kNanosPerHundredth = 10'000'000;

}  // namespace

VirtualElapsed ElapsedHundredths(int64_t frame, uint64_t frameTimeNanos) {
  Limbs elapsed = Product(static_cast<uint64_t>(std::max<int64_t>(frame, 0)), frameTimeNanos);
  DivideInPlace(elapsed, kNanosPerHundredth);
  const uint32_t hundredths = DivideInPlace(elapsed, kHundredthsPerDay);
  return {uint64_t{elapsed[1]} << 32 | elapsed[0], hundredths};
}

uint64_t HundredthsBetween(const VirtualElapsed& later, const VirtualElapsed& earlier) {
  return (later.days - earlier.days) * kHundredthsPerDay + later.hundredths - earlier.hundredths;
}

VirtualHost::VirtualHost(uint32_t startHundredths, uint64_t frameTimeNanos,
                         std::vector<ScriptedKey> keys, int64_t frames)
    : start_(startHundredths), frameTimeNanos_(frameTimeNanos), keys_(std::move(keys)),
      frames_(frames) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
}

uint32_t VirtualHost::ReadTimeOfDay() {
  return (start_ + ElapsedHundredths(frame_, frameTimeNanos_).hundredths) % kHundredthsPerDay;
}

void VirtualHost::CollectKeys(KeyQueue& queue) {
  while (nextKey_ < keys_.size() && keys_[nextKey_].frame <= frame_) {
    // A full queue drops the key, as a keyboard does.
    const ScriptedKey& key = keys_[nextKey_];
    (TypeKey(queue, key.key) ? taken_ : dropped_).push_back(key);
    ++nextKey_;
  }
}

// Counted here rather than taken from the picture, so the clock stands for the frames run
// whatever count a test gives the demo.
void VirtualHost::PresentFrame(const FrameView&) { ++frame_; }

// frame_ is already the next frame's: frames_ of them have run once it passes frames_.
HostRequest VirtualHost::Request() {
  return frame_ > frames_ ? HostRequest::kStop : HostRequest::kGoOn;
}

std::vector<ScriptedKey> VirtualHost::KeysNotTyped() const {
  return {keys_.begin() + static_cast<std::ptrdiff_t>(nextKey_), keys_.end()};
}

}  // namespace cascadium
