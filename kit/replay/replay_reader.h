// Reads a replay file whole. A text that is not one (malformed, cut short, of another version,
// of an edition this build does not have) is refused with the number of the first line at
// fault and one line saying what is wrong with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/replay/replay.h"

namespace cascadium {

struct ReplayError {
  int64_t line = 0;     // counted from 1
  std::string message;  // one line, without the line number
};

// True with `replay` filled, or false with `error` set.
bool ReadReplay(std::string_view text, Replay& replay, ReplayError& error);

}  // namespace cascadium
