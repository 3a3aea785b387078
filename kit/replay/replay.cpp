// SPDX-License-Identifier: MIT
#include "kit/replay/replay.h"

#include <charconv>
#include <cstring>

namespace cascadium {
namespace {

// Converts keys to the names replay lines use and back. WriteKeyName tries the table, then the
// character itself, then a numeric form. ReadKeyName goes through the same three and writes its
// result out again to see that the name was the one spelling. Both use the same table, so giving a
// key an entry there also makes its numeric form unreadable.
struct NamedKey {
  KeyText key;
  std::string_view name;
};

// Keys that print nothing, by the names their keycaps carry; the extended ones by the second
// character the PC keyboard gives for them.
constexpr NamedKey kNamedKeys[] = {
    {{1, {8, 0}}, "backspace"},
    {{1, {kTabCode, 0}}, "tab"},
    {{1, {13, 0}}, "enter"},
    {{1, {kEscCode, 0}}, "esc"},
    {{1, {kSpaceCode, 0}}, "space"},
    {{2, {0, 59}}, "f1"},
    {{2, {0, 60}}, "f2"},
    {{2, {0, 61}}, "f3"},
    {{2, {0, 62}}, "f4"},
    {{2, {0, 63}}, "f5"},
    {{2, {0, 64}}, "f6"},
    {{2, {0, 65}}, "f7"},
    {{2, {0, 66}}, "f8"},
    {{2, {0, 67}}, "f9"},
    {{2, {0, 68}}, "f10"},
    {{2, {0, 134}}, "f12"},
    {{2, {0, 71}}, "home"},
    {{2, {0, kExtendedUp}}, "up"},
    {{2, {0, 73}}, "pgup"},
    {{2, {0, kExtendedLeft}}, "left"},
    {{2, {0, kExtendedRight}}, "right"},
    {{2, {0, 79}}, "end"},
    {{2, {0, kExtendedDown}}, "down"},
    {{2, {0, 81}}, "pgdn"},
    {{2, {0, 82}}, "ins"},
    {{2, {0, 83}}, "del"},
};

constexpr std::string_view kOrdinaryPrefix = "code ";
constexpr std::string_view kExtendedPrefix = "extended ";

// ASCII from 33 to 126. A code outside it that has no table entry is written as a number, 127 as
// "code 127".
bool PrintsItself(uint8_t code) {
  return code > 32 && code < 127;
}

// A code 0 to 255 in decimal without leading zeros, the whole of `text`.
std::optional<uint8_t> ReadCode(std::string_view text) {
  // At most three digits, so the value cannot overflow; "0" passes and "07" does not.
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace

// `out` needs room for kMaxKeyNameLength characters and gets no terminating zero: the returned
// length alone marks the end.
size_t WriteKeyName(const KeyText& key, char* out) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) {
      std::memcpy(out, named.name.data(), named.name.size());
      return named.name.size();
    }
  }
  const bool extended = key.length == 2;
  const uint8_t code = extended ? key.chars[1] : key.chars[0];
  if (!extended && PrintsItself(code)) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  std::string_view prefix = extended ? kExtendedPrefix : kOrdinaryPrefix;
  std::memcpy(out, prefix.data(), prefix.size());
  // The longest result, "extended 255", is 12 characters, so the conversion has room and its error
  // code is not looked at.
  char* end = std::to_chars(out + prefix.size(), out + kMaxKeyNameLength, unsigned{code}).ptr;
  return static_cast<size_t>(end - out);
}

std::optional<KeyText> ReadKeyName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  if (name.size() == 1 && PrintsItself(static_cast<uint8_t>(name[0]))) {
    return OrdinaryKey(static_cast<uint8_t>(name[0]));
  }
  std::optional<KeyText> key;
  if (name.starts_with(kOrdinaryPrefix)) {
    if (auto code = ReadCode(name.substr(kOrdinaryPrefix.size()))) key = OrdinaryKey(*code);
  } else if (name.starts_with(kExtendedPrefix)) {
    if (auto code = ReadCode(name.substr(kExtendedPrefix.size()))) key = ExtendedKey(*code);
  }
  // A key with a name or a character of its own has no other spelling.
  char canonical[kMaxKeyNameLength];
  // "code 43" gives the key "+", which is written back as "+", so the name is refused; "code 200"
  // comes back unchanged and is accepted.
  if (key && std::string_view(canonical, WriteKeyName(*key, canonical)) != name)
    return std::nullopt;
  return key;
}

}  // namespace cascadium
