// SPDX-License-Identifier: MIT
// The X server ending under a running window. Xlib hands the broken connection to a handler
// that must never return; its own prints a line about the server and calls exit(), whose
// clean-up of the graphics libraries would run on the window thread while the frame loop goes
// on. The program's handler says it in the program's own words and ends the process at once.
#pragma once

#include <string_view>

namespace cascadium {

// From now on, losing the connection to the X server prints "<program>: the display went away"
// on stderr and ends the process with status 1. Call before any connection is opened.
void EndOnDisplayLoss(std::string_view program);
// From now on, losing the display also removes this file first: the temporary name of a
// recording, which would otherwise be left beside its target half-written.
void RemoveOnDisplayLoss(std::string_view path);

}  // namespace cascadium
