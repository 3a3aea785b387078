// SPDX-License-Identifier: MIT
// One replayable headless run and the files it writes.
#pragma once

#include <iosfwd>

#include "tools/capture/options.h"

namespace cascadium {

// Runs the case and writes every requested file; returns the process's exit status (0, or 2 for
// a problem with the options or an output file, or 128 + n when signal n stopped the run and
// every temporary file was removed). Messages go to `errors`, one line each.
int RunCapture(const CaptureOptions& options, std::ostream& errors);

}  // namespace cascadium
