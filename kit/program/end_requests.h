// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM and SIGHUP (the terminal closed) as the user's requests to end a run, as Esc
// or a window's close button are: the frame under way completes and the exit screen follows. A
// signal handler can do nothing but raise a flag, which the host looks at between frames.
#pragma once

namespace cascadium {

// From now on SIGINT, SIGTERM and SIGHUP raise the flag EndRequested() reads.
void ListenForEndRequests();
// From now on they end the program at once, as by default: what is left (printing the exit
// screen, which may wait on an output nobody reads) must not hold a user who asks to stop.
void StopListeningForEndRequests();
// Whether either came since ListenForEndRequests().
bool EndRequested();

}  // namespace cascadium
