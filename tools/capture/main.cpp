// cascadium-capture: runs the demo headless from a given time of day with scripted keys, and
// writes the screen, the flow buffer, the palette, the particles and the exit screen.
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
  return cascadium::RunCapture(options, std::cerr);
}
