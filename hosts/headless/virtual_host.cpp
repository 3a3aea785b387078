#include "hosts/headless/virtual_host.h"

#include <algorithm>

namespace cascadium {

VirtualHundredths ElapsedHundredths(int64_t frame, uint64_t frameTimeNanos) {
  return static_cast<VirtualHundredths>(static_cast<uint64_t>(std::max<int64_t>(frame, 0))) *
         frameTimeNanos / 10'000'000u;
}

VirtualHost::VirtualHost(uint32_t startHundredths, uint64_t frameTimeNanos,
                         std::vector<ScriptedKey> keys)
    : start_(startHundredths), frameTimeNanos_(frameTimeNanos), keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
}

uint32_t VirtualHost::ReadTimeOfDay() {
  return static_cast<uint32_t>((start_ + ElapsedHundredths(frame_, frameTimeNanos_)) %
                               kHundredthsPerDay);
}

void VirtualHost::CollectKeys(KeyQueue& queue) {
  while (nextKey_ < keys_.size() && keys_[nextKey_].frame <= frame_) {
    TypeKey(queue, keys_[nextKey_].key);  // a full queue drops the key, as a keyboard does
    ++nextKey_;
  }
}

}  // namespace cascadium
