// SPDX-License-Identifier: MIT
// Links the 1.4 profile into a program.
#include "editions/edition_profile.h"

namespace cascadium {
const EditionProfile& BuiltEdition() { return kEdition14; }
}  // namespace cascadium
