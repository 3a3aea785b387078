// SPDX-License-Identifier: MIT
// The screensaver's settings kept the Windows way: string values under the program's own key,
// HKEY_CURRENT_USER\Software\Cascadium\Screensaver.
#pragma once

#include <string>

#include "kit/saver/saver_settings.h"

namespace cascadium {

// The screensaver's file, as its messages name it.
inline constexpr const char* kScrProgram = "cascadium.scr";

// The program's own key under HKEY_CURRENT_USER.
inline constexpr const char* kSaverKey = "Software\\Cascadium\\Screensaver";

// The settings saved there; the defaults where the key or a value is missing or damaged.
SaverSettings LoadSaverSettings(const char* keyName = kSaverKey);
// Saves every setting; false, and one line in `error`, when the key cannot be written.
bool SaveSaverSettings(const SaverSettings& settings, std::string& error,
                       const char* keyName = kSaverKey);

}  // namespace cascadium
