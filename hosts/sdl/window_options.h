// SPDX-License-Identifier: MIT
// The window programs' command line: how the window opens and how fast the demo runs.
#pragma once

#include <string>

#include "editions/edition_profile.h"
#include "kit/cli/program_options.h"
#include "kit/present/present.h"

namespace cascadium {

inline constexpr int kMinimumWindowWidth = 320;
inline constexpr int kMinimumWindowHeight = 240;
inline constexpr int kMaximumFps = 10000;

// Where the exit screen goes once the demo has ended on Esc. kAuto is decided as the program
// starts: kWindow when standard output is not a terminal (a desktop menu's start), kTerminal
// when it is. In kWindow and kTerminal the text also goes to standard output.
enum class ExitScreenPlace { kAuto, kTerminal, kWindow, kNone };

struct WindowOptions {
  bool fullscreen = false;
  int width = 960;  // the window when not fullscreen: three times the real display's 320 x 240
  int height = 720;
  int fps = 0;  // at most this many frames a second; 0 for the unthrottled loop
  bool vsync = false;
  std::string screenshotDir = ".";
  std::string record;  // the run written as a replay file; empty for none
  ExitScreenPlace exitScreen = ExitScreenPlace::kAuto;
  PictureShape shape;  // --aspect and --integer
};

// kAuto as the standard output at hand decides it; any other place as it is.
ExitScreenPlace ChooseExitScreenPlace(ExitScreenPlace asked, bool outputIsTerminal);

using WindowParse = OptionsOutcome;

WindowParse ParseWindowOptions(int argc, const char* const* argv, const EditionProfile& edition,
                               WindowOptions& options);

// "cascadium-1.4": the program, as messages name it.
std::string ProgramName(const EditionProfile& edition);
// "Cascadium 1.4", and plain "Cascadium" for the unnumbered edition: the window's title.
std::string WindowTitle(const EditionProfile& edition);

}  // namespace cascadium
