// SPDX-License-Identifier: MIT
// Cascadium as a Windows screensaver, cascadium.scr, one program carrying every edition with
// the edition among its settings. Windows starts it with /s to run fullscreen until the user
// comes back, /p HWND to draw in the display settings' preview, and /c (or nothing at all) for
// its settings dialog. The settings are kept in the registry under the program's own key and
// reach the demo as the keys a user would type at the start, so the run is the demo's own.
// It ends with status 0 and no exit screen; a command line it does not know is one line on
// stderr (a console's, where it was started from one) and status 2, and a window it cannot
// open status 1.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/scr/saver_registry.h"
#include "hosts/scr/scr_host.h"
#include "hosts/scr/settings_dialog.h"
#include "kit/cli/program_options.h"
#include "kit/output/system_files.h"
#include "kit/program/host_program.h"

namespace {

constexpr const char* kUsage =
    "usage: cascadium.scr [/s | /p HWND | /c[:HWND]]\n"
    "Cascadium as a Windows screensaver: /s runs it fullscreen until a key, a click or a move\n"
    "of the mouse; /p HWND draws it in the window HWND (the display settings' preview); /c,\n"
    "and no argument at all, shows its settings. Right-click it and choose Install to make it\n"
    "the screensaver.\n";

}  // namespace

int main(int argc, char** argv) {
  cascadium::HoldClosedStandardDescriptors();
  cascadium::UseBinaryStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--version" || arguments[0] == "--help")) {
    std::cout << (arguments[0] == "--help" ? kUsage
                                           : cascadium::VersionText(cascadium::kScrProgram));
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  std::string error;
  const std::optional<cascadium::SaverCommand> command =
      cascadium::ReadSaverCommand(arguments, error);
  if (!command) {
    std::cerr << cascadium::kScrProgram << ": " << error << " (see cascadium.scr --help)\n";
    return cascadium::kRefusedOptionsStatus;
  }
  if (command->mode == cascadium::SaverMode::kSettings) {
    return cascadium::RunSettingsDialog(command->window);
  }

  const cascadium::SaverSettings saved = cascadium::LoadSaverSettings();
  cascadium::ScrSettings settings;
  settings.mode = command->mode;
  settings.previewWindow = command->window;
  settings.fps = saved.fps;
  settings.startingKeys = cascadium::StartingKeys(saved);
  cascadium::HostProgram program;
  program.name = cascadium::kScrProgram;
  program.edition = saved.edition != nullptr ? saved.edition : cascadium::AllEditions().front();
  program.open = [&](const std::string&, std::string& why) -> std::unique_ptr<cascadium::Host> {
    return cascadium::ScrHost::Open(settings, why);
  };
  return cascadium::RunHostProgram(program, std::cerr);
}
