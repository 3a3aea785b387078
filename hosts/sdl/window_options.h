// The window programs' command line: how the window opens and how fast the demo runs.
#pragma once

#include <string>

#include "editions/edition_profile.h"
#include "kit/cli/program_options.h"

namespace cascadium {

inline constexpr int kMinimumWindowWidth = 320;
inline constexpr int kMinimumWindowHeight = 240;
inline constexpr int kMaximumFps = 10000;

struct WindowOptions {
  bool fullscreen = false;
  int width = 960;  // the window when not fullscreen: three times the real display's 320 x 240
  int height = 720;
  int fps = 0;  // at most this many frames a second; 0 for the unthrottled loop
  bool vsync = false;
  std::string screenshotDir = ".";
  std::string record;  // the run written as a replay file; empty for none
};

using WindowParse = OptionsOutcome;

WindowParse ParseWindowOptions(int argc, const char* const* argv, const EditionProfile& edition,
                               WindowOptions& options);

// "cascadium-1.4": the program, as messages name it.
std::string ProgramName(const EditionProfile& edition);
// "Cascadium 1.4", and plain "Cascadium" for the unnumbered edition: the window's title.
std::string WindowTitle(const EditionProfile& edition);

}  // namespace cascadium
