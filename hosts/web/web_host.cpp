#include "hosts/web/web_host.h"

#include <time.h>

namespace cascadium {
namespace {

// Keys sent while no frame takes any (a long batch) pile up here at most this far; the
// type-ahead queue then drops what it has no room for, as a keyboard does.
constexpr std::size_t kKeyBacklog = 64;

}  // namespace

uint32_t WebHost::ReadTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != offsetSecond_) {
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    utcOffset_ = local.tm_gmtoff;
    offsetSecond_ = now.tv_sec;
  }
  constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
  int64_t second = (int64_t{now.tv_sec} + utcOffset_) % kSecondsPerDay;
  if (second < 0) second += kSecondsPerDay;
  return static_cast<uint32_t>(second * 100 + now.tv_nsec / 10'000'000);
}

void WebHost::CollectKeys(KeyQueue& queue) {
  for (const KeyText& key : typed_) TypeKey(queue, key);
  typed_.clear();
}

void WebHost::Type(KeyText key) {
  if (typed_.size() < kKeyBacklog) typed_.push_back(key);
}

}  // namespace cascadium
