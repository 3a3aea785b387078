// SPDX-License-Identifier: MIT
// The text screen as the terminal the program was started from shows it once the window has
// closed: ANSI colours on a terminal, plain lines anywhere else.
#pragma once

#include <string>

#include "platform/display.h"

namespace cascadium {

enum class TextOutput { kTerminal, kPlain };

// Rows 1 to the last row that holds something (a character, or a coloured background), each
// ended by a line break, so the cursor is left on the line after them.
// kTerminal: from the start of a cleared line, every cell up to the row's last visible one in
// its attribute's colours, the default pair (light grey on black) in the terminal's own
// default colours; colours reset at each row's end and at the end, and the cursor made
// visible.
// kPlain: the characters alone, trailing blanks trimmed, no escape codes.
std::string RenderTextScreen(const TextState& text, TextOutput output);

}  // namespace cascadium
