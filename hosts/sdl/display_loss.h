// SPDX-License-Identifier: MIT
// The display ending under a running window. Xlib hands the broken connection to a handler
// that must never return; its own prints a line about the server and calls exit(), whose
// clean-up of the graphics libraries would run on the window thread while the frame loop goes
// on. The program's handler says it in the program's own words and ends the process at once.
// A Wayland compositor that ends is told to the program only as a request to quit, as if the
// user had closed the window; the window asks whether its connection broke, and ends the same
// way.
#pragma once

#include <string_view>

struct SDL_Window;

namespace cascadium {

// From now on, losing the connection to the X server prints "<program>: the display went away"
// on stderr and ends the process with status 1. Call before any connection is opened.
void EndOnDisplayLoss(std::string_view program);
// From now on, losing the display also removes this file first: the temporary name of a
// recording, which would otherwise be left beside its target half-written.
void RemoveOnDisplayLoss(std::string_view path);
// Whether the window's connection to its Wayland compositor is broken. False on X11 (whose
// loss never returns to the program) and where the window is not SDL's Wayland one.
bool DisplayLost(SDL_Window* window);
// Ends the process as a lost X server does: the file named to RemoveOnDisplayLoss removed,
// "<program>: the display went away" on stderr, status 1.
[[noreturn]] void EndForDisplayLoss();

}  // namespace cascadium
