#include "hosts/headless/virtual_host.h"

#include <algorithm>

namespace cascadium {

VirtualHundredths ElapsedHundredths(int64_t frame, uint64_t frameTimeNanos) {
  return static_cast<VirtualHundredths>(static_cast<uint64_t>(std::max<int64_t>(frame, 0))) *
         frameTimeNanos / 10'000'000u;
}

VirtualHost::VirtualHost(uint32_t startHundredths, uint64_t frameTimeNanos,
                         std::vector<ScriptedKey> keys, int64_t frames)
    : start_(startHundredths), frameTimeNanos_(frameTimeNanos), keys_(std::move(keys)),
      frames_(frames) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
}

uint32_t VirtualHost::ReadTimeOfDay() {
  return static_cast<uint32_t>((start_ + ElapsedHundredths(frame_, frameTimeNanos_)) %
                               kHundredthsPerDay);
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
