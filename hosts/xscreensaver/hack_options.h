// SPDX-License-Identifier: MIT
// The screensaver's command line, as XScreenSaver gives it: the window to draw in (--window-id,
// XSCREENSAVER_WINDOW, or --root), and the settings its dialog offers. A setting reaches the
// demo as the keys a user would type at the start, so the run is the demo's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition_profile.h"
#include "kit/cli/program_options.h"
#include "kit/saver/saver_settings.h"
#include "platform/keyboard.h"

namespace cascadium {

inline constexpr std::string_view kHackProgram = "cascadium-hack";
inline constexpr int kHackMinimumParticles = kSaverMinimumParticles;
inline constexpr int kHackMaximumParticles = kSaverMaximumParticles;
inline constexpr int kHackMaximumFps = kSaverMaximumFps;

struct HackOptions {
  const EditionProfile* edition = nullptr;
  int particles = 0;  // the count to start from; 0 for the edition's own
  bool smooth = false;
  bool overlay = false;
  int fps = 0;  // frames a second; 0 for one frame per display refresh
  bool root = false;
  std::optional<uint64_t> windowId;  // --window-id, or else XSCREENSAVER_WINDOW
};

// Parses argv; `screensaverWindow` is XSCREENSAVER_WINDOW's value (null when unset), which
// names the window unless --window-id does. A hack given no window at all is refused.
OptionsOutcome ParseHackOptions(int argc, const char* const* argv, const char* screensaverWindow,
                                HackOptions& options);

// A window id as XScreenSaver writes it: decimal, or hexadecimal after 0x.
std::optional<uint64_t> ReadWindowId(std::string_view text);

// The keys typed at the start that give the run these settings (kit/saver).
std::vector<KeyText> StartingKeys(const HackOptions& options);

}  // namespace cascadium
