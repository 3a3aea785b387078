// SPDX-License-Identifier: MIT
// Messages quote what the user typed as one line.
#pragma once

#include <string>
#include <string_view>

namespace cascadium {

// A user's text (an argument, a path) as it is quoted in a message: everything but printable
// ASCII is written out, so the message stays one line whatever the text holds, and nothing in
// it reaches the terminal as a control: not a C1 byte such as 0x9b, which many terminals take
// as the start of a control sequence, nor a byte order mark, which would be quoted invisibly.
inline std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string printable;
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code < 127) {
      printable += c;
    } else if (c == '\n') {
      printable += "\\n";
    } else if (c == '\t') {
      printable += "\\t";
    } else {
      printable += "\\x";
      printable += kHex[code >> 4];
      printable += kHex[code & 15];
    }
  }
  return printable;
}

}  // namespace cascadium
