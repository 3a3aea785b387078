// SPDX-License-Identifier: MIT
// The text forms of a scripted run, as the capture tool takes them on its command line and the
// web page in its address: the clock at start, the frame time and the key script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/headless/virtual_host.h"

namespace cascadium {

// Seconds since midnight with at most two decimals, read exactly into whole hundredths.
std::optional<uint32_t> ParseClock(std::string_view text);
// Seconds with at most nine decimals, read exactly into nanoseconds.
std::optional<uint64_t> ParseFrameTime(std::string_view text);
// FRAME:KEY items separated by commas; empty error on success.
std::string ParseKeyScript(std::string_view text, std::vector<ScriptedKey>& keys);
// The name a key script gives the key: "+", "tab", "esc", "up", "x".
std::string ScriptKeyName(const KeyText& key);

}  // namespace cascadium
