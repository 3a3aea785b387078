// cascadium-capture: runs the demo headless from a given time of day with scripted keys, and
// writes the screen, the flow buffer, the palette, the particles and the exit screen.
#include <csignal>
#include <iostream>

#include "tools/capture/capture.h"

int main(int argc, char** argv) {
  cascadium::CaptureOptions options;
  cascadium::ParseOutcome outcome = cascadium::ParseCaptureOptions(argc, argv, options);
  if (!outcome.ok) {
    std::cerr << "cascadium-capture: " << outcome.error << '\n';
    return 2;
  }
  if (outcome.helpShown) return 0;
  int status = cascadium::RunCapture(options, std::cerr);
  if (status > 128) {
    // Stopped by a signal, its files cleaned up: end by that signal, so a calling shell sees
    // an interrupt and stops too.
    std::signal(status - 128, SIG_DFL);
    std::raise(status - 128);
  }
  return status;
}
