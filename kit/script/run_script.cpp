// SPDX-License-Identifier: MIT
#include "kit/script/run_script.h"

#include <cctype>
#include <charconv>

#include "kit/cli/message.h"

namespace cascadium {
namespace {

// Reads "digits[.digits]" exactly as a count of 10^-decimals units.
std::optional<uint64_t> ParseFixedPoint(std::string_view text, int decimals, uint64_t limit) {
  // The value is built in integers digit by digit, so nothing is rounded: with two decimals "5.2"
  // goes 5, 52, 520. Without a point, substr up to npos takes the whole text.
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() || whole.size() > 12) return std::nullopt;
  // A point must have digits after it, and more digits than the unit can hold are refused rather
  // than cut off.
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > size_t(decimals))) {
    return std::nullopt;
  }
  // Twelve whole digits and nine decimals would pass 2^64, so the value is held to the limit
  // as it grows: once there, more digits only take it further.
  uint64_t value = 0;
  // Fails on a non-digit or once the value reaches the limit, which is itself excluded. As the
  // value stays below the limit before each step, the next multiplication cannot overflow for the
  // limits used here.
  auto append = [&](char c) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    return value < limit;
  };
  for (char c : whole) {
    if (!append(c)) return std::nullopt;
  }
  // Missing decimals count as zeros, so "5" and "5.00" give the same value.
  for (int i = 0; i < decimals; ++i) {
    if (!append(i < static_cast<int>(fraction.size()) ? fraction[i] : '0')) return std::nullopt;
  }
  return value;
}

std::optional<KeyText> KeyByName(std::string_view name) {
  if (name == "+") return OrdinaryKey(kPlusCode);
  if (name == "-") return OrdinaryKey(kMinusCode);
  if (name == "tab") return OrdinaryKey(kTabCode);
  if (name == "space") return OrdinaryKey(kSpaceCode);
  if (name == "esc") return OrdinaryKey(kEscCode);
  if (name == "up") return ExtendedKey(kExtendedUp);
  if (name.size() == 1 && name[0] >= 32 && name[0] <= 126) {
    return OrdinaryKey(static_cast<uint8_t>(name[0]));
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> ParseClock(std::string_view text) {
  // The limit is a day in hundredths, so 86399.99 is the latest time accepted.
  auto value = ParseFixedPoint(text, 2, 8'640'000);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::optional<uint64_t> ParseFrameTime(std::string_view text) {
  // One above a day in nanoseconds, so that exactly 86400 seconds still passes.
  return ParseFixedPoint(text, 9, 86'400'000'000'001ull);
}

// Keys are appended as items are read, so after an error `keys` holds the items before the bad
// one.
std::string ParseKeyScript(std::string_view text, std::vector<ScriptedKey>& keys) {
  keys.clear();
  if (text.empty()) return "malformed key script: no items";
  size_t at = 0;
  std::string_view previous;
  for (int item = 1;; ++item) {
    // Catches a leading, doubled or trailing comma; after a trailing one `at` equals the text's
    // size.
    if (at == text.size() || text[at] == ',') {
      std::string where = item == 1            ? "at the start"
                          : at == text.size() ? "at the end, after '" + Printable(previous) + "'"
                                              : "after '" + Printable(previous) + "'";
      return "empty item " + std::to_string(item) + " (" + where + ")";
    }
    size_t colon = text.find(':', at);
    if (colon == std::string_view::npos) return "malformed key item (expected FRAME:KEY)";
    std::string_view frameText = text.substr(at, colon - at);
    int64_t frame = 0;
    auto [end, error] = std::from_chars(frameText.data(), frameText.data() + frameText.size(), frame);
    if (frameText.empty() || error != std::errc{} || end != frameText.data() + frameText.size() ||
        frame < 1) {
      return "malformed key item '" + Printable(text.substr(at)) + "' (FRAME must be 1 or more)";
    }
    // The key runs to the next comma, except that a key may itself be a comma.
    size_t keyStart = colon + 1;
    // The search starts one past the key's first character: in "5:,,7:x" the first comma is the
    // key and the second ends the item. With nothing after the colon, the name is empty and
    // refused as unknown.
    size_t keyEnd = text.find(',', keyStart == text.size() ? keyStart : keyStart + 1);
    if (keyEnd == std::string_view::npos) keyEnd = text.size();
    std::string_view name = text.substr(keyStart, keyEnd - keyStart);
    auto key = KeyByName(name);
    if (!key) return "malformed key item: unknown key '" + Printable(name) + "'";
    keys.push_back({frame, *key});
    previous = text.substr(at, keyEnd - at);
    if (keyEnd == text.size()) return {};
    at = keyEnd + 1;
  }
}

std::string ScriptKeyName(const KeyText& key) {
  if (key == ExtendedKey(kExtendedUp)) return "up";
  if (key.length == 2) return "extended key (0, " + std::to_string(key.chars[1]) + ")";
  switch (key.chars[0]) {
    case kTabCode:
      return "tab";
    case kSpaceCode:
      return "space";
    case kEscCode:
      return "esc";
    default:
      return std::string(1, static_cast<char>(key.chars[0]));
  }
}

}  // namespace cascadium
