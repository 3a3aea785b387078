// SPDX-License-Identifier: MIT
// The signals every program takes the same way.
#pragma once

#include <signal.h>

#include <array>

namespace cascadium {

// The requests to end a program: Ctrl+C, a request to end, and the terminal closed. Each ends
// a run as the user's own way out does, with what it wrote kept or cleaned up.
#ifdef _WIN32
// Windows has no terminal to hang up; Ctrl+Break in its console is SIGBREAK.
inline constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGBREAK};
#else
inline constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};
#endif

// A file grown past the size limit (`ulimit -f`) fails its write with EFBIG, which is reported
// like any other failed write, instead of the signal ending the program with its temporary
// files left behind. Called once at start, before any file is written.
void TakeFileSizeLimitAsWriteError();

}  // namespace cascadium
