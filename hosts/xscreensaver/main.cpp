// SPDX-License-Identifier: MIT
// Cascadium as an XScreenSaver hack: the demo drawn in the window XScreenSaver hands it, with
// the settings of its dialog typed as the demo's own keys at the start. SIGTERM, which
// XScreenSaver sends when the screen wakes, and SIGINT end it at once with status 0: no exit
// screen, nothing printed, nothing written. What it cannot do is one line on stderr and a
// non-zero status: 2 for options it refuses, 1 for no display or no such window.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "hosts/xscreensaver/hack_host.h"
#include "hosts/xscreensaver/hack_options.h"
#include "kit/program/host_program.h"

int main(int argc, char** argv) {
  cascadium::HoldClosedStandardDescriptors();
  cascadium::HackOptions options;
  if (std::optional<int> status = cascadium::EndAfterOptions(
          cascadium::kHackProgram,
          cascadium::ParseHackOptions(argc, argv, std::getenv("XSCREENSAVER_WINDOW"), options),
          std::cerr)) {
    return *status;
  }
  cascadium::HackSettings settings;
  settings.windowId = options.windowId;
  settings.fps = options.fps;
  settings.startingKeys = cascadium::StartingKeys(options);

  cascadium::HostProgram program;
  program.name = std::string(cascadium::kHackProgram);
  program.edition = options.edition;
  program.open = [&](const std::string&, std::string& why) -> std::unique_ptr<cascadium::Host> {
    return cascadium::HackHost::Open(settings, why);
  };
  return cascadium::RunHostProgram(program, std::cerr);
}
