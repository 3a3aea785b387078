// SPDX-License-Identifier: MIT
// The demo in a desktop window. It runs until Esc, the window's close button, or SIGINT,
// SIGTERM or SIGHUP; each ends the same way: the frame under way completes, the window closes,
// and the exit screen is printed to the terminal the program was started from. After Esc, with
// --exit-screen window (or auto when standard output is not a terminal), the window first
// shows the exit screen until a key, a click or its close button. With --record, the run
// is written as a replay file under a temporary name as it goes, and put in place as it ends.
//
// A recording that cannot be written is said in one line with exit status 2: at start, before
// the window opens, for a name that cannot be written, and at the end for a write that failed.
// A display that goes away takes the recording under way with it.
//
// What it cannot do is said in one line on stderr, with exit status 1: no display to open a
// window on, a display that goes away while it runs (the window's host ends the program at
// once), and an exit screen that cannot be printed (standard output closed, full, or a pipe
// whose reader has gone). Standard output that takes nothing and stays open (a full pipe whose
// reader is still there) holds the program in its last write until the reader reads or goes,
// or SIGINT, SIGTERM or SIGHUP ends it at once. A file grown past `ulimit -f` is a failed write.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hosts/sdl/display_loss.h"
#include "hosts/sdl/screenshot.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/window_icon.h"
#include "hosts/sdl/window_options.h"
#include "kit/output/system_files.h"
#include "kit/program/host_program.h"
#include "kit/still/still.h"

int main(int argc, char** argv) {
  cascadium::HoldClosedStandardDescriptors();
  // The exit screen is the same bytes on every host: no CR before each LF on Windows.
  cascadium::UseBinaryStandardStreams();
  const cascadium::EditionProfile& edition = cascadium::BuiltEdition();
  cascadium::WindowSettings settings;
  settings.program = cascadium::ProgramName(edition);
  settings.title = cascadium::WindowTitle(edition);
  settings.edition = std::string(edition.name);
  if (std::optional<int> status = cascadium::EndAfterOptions(
          settings.program,
          cascadium::ParseWindowOptions(argc, argv, edition, settings.options), std::cerr)) {
    return *status;
  }
  std::string error;
  // The build made the icon, so it reads; should it not, the window goes without one.
  if (std::optional<cascadium::RgbImage> icon =
          cascadium::ReadPng(cascadium::BuiltWindowIcon(), error)) {
    settings.icon = std::move(*icon);
  }

  // A recording under a name F12's screenshots take would replace one, or be replaced.
  if (!settings.options.record.empty()) {
    if (std::string meeting = cascadium::ScreenshotsMayTake(
            settings.options.record, settings.options.screenshotDir, edition.name);
        !meeting.empty()) {
      std::cerr << settings.program << ": " << meeting << '\n';
      return cascadium::kRecordingFailedStatus;
    }
  }
  cascadium::SdlHost* window = nullptr;
  cascadium::HostProgram program;
  program.name = settings.program;
  program.edition = &edition;
  program.record = settings.options.record;
  program.open = [&](const std::string& recordingTemporary, std::string& why)
      -> std::unique_ptr<cascadium::Host> {
    if (!recordingTemporary.empty()) cascadium::RemoveOnDisplayLoss(recordingTemporary);
    std::unique_ptr<cascadium::SdlHost> host = cascadium::SdlHost::Open(settings, why);
    window = host.get();
    return host;
  };
#ifdef _WIN32
  // A GUI program's console, where it has one, is only borrowed: auto is the window, and the
  // text goes to the console as well.
  const bool outputIsTerminal = false;
#else
  const bool outputIsTerminal = isatty(STDOUT_FILENO) == 1;
#endif
  const cascadium::ExitScreenPlace place =
      cascadium::ChooseExitScreenPlace(settings.options.exitScreen, outputIsTerminal);
  // The window stays open after the run only to show the exit screen.
  program.ended = [&] {
    if (place != cascadium::ExitScreenPlace::kWindow) window->Close();
  };
  program.showExitScreen = [&](const cascadium::Display& display) -> std::string {
    if (place == cascadium::ExitScreenPlace::kNone) return {};
    if (place == cascadium::ExitScreenPlace::kWindow) {
      window->ShowExitScreen(display.text);
      window->Close();
    }
    return cascadium::PrintExitScreen(display.text);
  };
  return cascadium::RunHostProgram(program, std::cerr);
}
