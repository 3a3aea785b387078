// SPDX-License-Identifier: MIT
// What a program's main does around its host, the same for every host: a new host's main
// declares its options (kit/cli/program_options.h), then hands RunHostProgram a way to open
// its host and close it, and returns what it returns.
//
// RunHostProgram opens the recording asked for (a name that cannot be written is said before
// the host opens), opens the host, runs the demo on it, recorded when asked, until the host
// or Esc ends it; closes the host; puts the recording in place; and shows the exit screen (on
// standard output unless the host shows it itself). Every failure is one line on the error
// stream, "<program>: <what went wrong>", and an exit status.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "editions/edition_profile.h"
#include "platform/display.h"
#include "shell/host.h"

namespace cascadium {

// The exit statuses the programs share, beside 0 for a run that ended as it should.
inline constexpr int kRunFailedStatus = 1;  // no host, out of memory, no exit screen shown
inline constexpr int kRecordingFailedStatus = 2;  // the recording could not be written

struct HostProgram {
  std::string name;  // the program, as its messages name it
  const EditionProfile* edition = nullptr;
  std::string record;  // the replay file to write (--record); empty for none
  // Opens the host, once the recording (if any) is open under `recordingTemporary` (empty for
  // none), so a host that can end the process abruptly can remove that file first. Null with
  // `error` set when it cannot.
  std::function<std::unique_ptr<Host>(const std::string& recordingTemporary, std::string& error)>
      open;
  // Once the run has ended, before the recording is put in place and the exit screen shown:
  // a window closes here. May be empty.
  std::function<void()> ended;
  // Shows the exit screen: empty on success, otherwise the reason. Empty: PrintExitScreen.
  std::function<std::string(const Display& display)> showExitScreen;
};

int RunHostProgram(const HostProgram& program, std::ostream& errors);

// A standard descriptor closed at start would go to the first file the libraries open (the
// connection to a display server, say), and the exit screen would be written into that. Each
// closed one is held by /dev/null instead; standard output's stand-in is opened for reading
// only, so printing to it fails as printing to a closed descriptor does. Call first in main.
void HoldClosedStandardDescriptors();

// The exit screen on standard output, as the terminal the program was started from shows it:
// in colour on a terminal, plain lines anywhere else. Empty, or the reason it was not printed
// ("cannot print the exit screen: nothing reads standard output"). An output that takes
// nothing and stays open (a full pipe whose reader is still there) holds the caller here
// until the reader reads or goes.
std::string PrintExitScreen(const TextState& text);

}  // namespace cascadium
