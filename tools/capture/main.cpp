// SPDX-License-Identifier: MIT
// cascadium-capture: runs the demo headless from a given time of day with scripted keys, and
// writes the screen, the flow buffer, the palette, the particles and the exit screen.
#include <csignal>
#include <iostream>
#include <new>
#include <optional>

#include "kit/cli/signals.h"
#include "kit/output/system_files.h"
#include "tools/capture/capture.h"

namespace {

constexpr int kOutOfMemory = 1;

int Capture(int argc, char** argv) {
  cascadium::CaptureOptions options;
  if (std::optional<int> status = cascadium::EndAfterOptions(
          "cascadium-capture", cascadium::ParseCaptureOptions(argc, argv, options), std::cerr)) {
    return *status;
  }
  return cascadium::RunCapture(options, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // The dumps and digests written to standard output are the same bytes on every host.
  cascadium::UseBinaryStandardStreams();
  cascadium::TakeFileSizeLimitAsWriteError();
  int status = 0;
  try {
    status = Capture(argc, argv);
  } catch (const std::bad_alloc&) {
    // Every file is still under its temporary name, and the unwinding has removed it.
    std::cerr << "cascadium-capture: Out of memory\n";
    return kOutOfMemory;
  }
  if (status > 128) {
    // Stopped by a signal, its files cleaned up: end by that signal, so a calling shell sees
    // an interrupt and stops too.
    std::signal(status - 128, SIG_DFL);
    std::raise(status - 128);
  }
  return status;
}
