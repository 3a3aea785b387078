// SPDX-License-Identifier: MIT
// The local time of day as the system's clock and time zone give it, in the hundredths the
// demo's clock counts. Every host on a real clock reads it this way: the window's and the page's.
#pragma once

#include <time.h>

#include <cstdint>
#include <ctime>

namespace cascadium {

class LocalTime {
 public:
  // Hundredths since local midnight now, by the system's real-time clock.
  uint32_t Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return TimeOfDay(now);
  }

  // Hundredths since local midnight at `now`, a reading of CLOCK_REALTIME.
  uint32_t TimeOfDay(const timespec& now) {
    if (now.tv_sec != offsetSecond_) {
      // The offset changes only with the time zone's rules (summer time), so once a second is
      // plenty, and spares the frame loop a calendar conversion every frame.
      std::tm local{};
#ifdef _WIN32
      // Windows' calendar has no offset field: the local time read back as if it were UTC
      // is as far from now as the zone is from UTC.
      const std::time_t seconds = now.tv_sec;
      localtime_s(&local, &seconds);
      utcOffset_ = static_cast<long>(_mkgmtime(&local) - seconds);
#else
      localtime_r(&now.tv_sec, &local);
      utcOffset_ = local.tm_gmtoff;
#endif
      offsetSecond_ = now.tv_sec;
    }
    constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
    int64_t second = (int64_t{now.tv_sec} + utcOffset_) % kSecondsPerDay;
    if (second < 0) second += kSecondsPerDay;
    return static_cast<uint32_t>(second * 100 + now.tv_nsec / 10'000'000);
  }

 private:
  // Seconds east of UTC, as of the whole second `offsetSecond_`; a new second looks again.
  long utcOffset_ = 0;
  std::time_t offsetSecond_ = -1;
};

}  // namespace cascadium
