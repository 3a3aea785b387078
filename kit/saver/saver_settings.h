// SPDX-License-Identifier: MIT
// The screensaver's settings, the same on every desktop: the edition, the particle count to
// start from, smooth deposit, the overlay and the pace. A setting reaches the demo as the keys
// a user would type at the start, so the run is the demo's own. Also the command line Windows
// gives a screensaver (/s, /p HWND, /c) and the settings as the text values Windows keeps them
// in, both read here without any Windows call so that every build can test them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition_profile.h"
#include "platform/keyboard.h"

namespace cascadium {

inline constexpr int kSaverMinimumParticles = 50;
inline constexpr int kSaverMaximumParticles = 4000;
inline constexpr int kSaverMaximumFps = 1000;

struct SaverSettings {
  const EditionProfile* edition = nullptr;  // null for the first edition
  int particles = 0;  // the count to start from; 0 for the edition's own
  bool smooth = false;
  bool overlay = false;
  int fps = 0;  // frames a second; 0 for one frame per display refresh
};

// The keys typed at the start that give the run these settings: + or - once for each 50
// particles between the edition's start and the count asked for (the nearest the demo's steps
// reach), Space for smooth deposit, Tab for the overlay. The demo itself keeps the count within
// its edition's range and ignores Space where the edition has no smooth deposit.
std::vector<KeyText> StartingKeys(const SaverSettings& settings);

// Types the starting keys from `typed` on into the demo's type-ahead queue, as many as it has
// room for, and counts them into `typed`. The demo takes one key a frame, so a screensaver
// calls this every frame until all are typed.
void TypeStartingKeys(const std::vector<KeyText>& keys, std::size_t& typed, KeyQueue& queue);

// The choices the settings dialogs offer (XScreenSaver's settings file and the .scr's /c
// dialog), and how they name them: 0 is the edition's own count, and one frame per display
// refresh.
inline constexpr std::array<int, 8> kSaverParticleChoices{0, 50, 250, 500, 800, 1000, 2000, 4000};
inline constexpr std::array<int, 4> kSaverPaceChoices{0, 35, 70, 120};
// "Edition 1.4", "The early edition".
std::string EditionChoiceLabel(const EditionProfile& edition);
// "800 particles"; a count some editions have no room for names those that have:
// "2000 particles (1.3, 1.2, early)".
std::string ParticleChoiceLabel(int particles);
// "70 frames a second (the period's hardware)".
std::string PaceChoiceLabel(int fps);
// "Smooth (sub-pixel) deposit (edition 1.4)": the editions that have it.
std::string SmoothChoiceLabel();

// A screensaver wakes when the pointer moves further than this from where it was first seen,
// in either direction: a tremor of the desk or a mouse's noise moves it a pixel or two.
inline constexpr int kPointerJitter = 4;
struct PointerWatch {
  bool placed = false;  // where it was is known
  int x = 0;
  int y = 0;
};
// Whether the pointer, now at (x, y), has really moved. The first place it is seen at is where
// it was, so a move reported as the screensaver's window appears under it wakes nothing.
bool PointerMoved(PointerWatch& watch, int x, int y);

// What Windows asks of a screensaver: run fullscreen (/s), draw in a preview window (/p HWND),
// or show the settings (/c, and no argument at all, as Explorer's "Configure" may start it).
enum class SaverMode { kFullscreen, kPreview, kSettings };
struct SaverCommand {
  SaverMode mode = SaverMode::kSettings;
  uint64_t window = 0;  // /p's window handle; /c's parent window where given (0 for none)
};

// Reads the arguments after the program's name. Windows writes them as /s, /S, -s, /p 1234,
// /p:1234, /c or /c:1234. Anything else gives nullopt and `error` one line for the user.
std::optional<SaverCommand> ReadSaverCommand(const std::vector<std::string>& arguments,
                                             std::string& error);

// The settings as name and text value pairs, the registry's values under the program's key.
struct SaverValue {
  std::string name;
  std::string text;
};
std::vector<SaverValue> WriteSaverValues(const SaverSettings& settings);
// Reads what WriteSaverValues wrote; a value missing, or one that is not a setting's (a hand
// edit, an older program's), keeps that setting's default, so a damaged key never stops the
// screensaver.
SaverSettings ReadSaverValues(const std::vector<SaverValue>& values);

}  // namespace cascadium
