// SPDX-License-Identifier: MIT
// The .scr's settings dialog (/c): the edition, the particle count, the pace, smooth deposit
// and the overlay, as XScreenSaver's dialog offers them, read from and saved to the registry.
#pragma once

#include <cstdint>

#include "hosts/scr/saver_registry.h"

namespace cascadium {

// Shows the dialog over `parent` (0 for none) with the settings saved under `keyName`, and
// saves them there on OK. Returns the exit status: 0 once saved or cancelled; 1 when the
// dialog cannot be shown or the settings cannot be saved, said in a message box and on
// standard error.
int RunSettingsDialog(uint64_t parent, const char* keyName = kSaverKey);

}  // namespace cascadium
