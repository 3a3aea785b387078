// SPDX-License-Identifier: MIT
// Links the 1.3 profile into a program.
#include "editions/edition_profile.h"

namespace cascadium {
const EditionProfile& BuiltEdition() { return kEdition13; }
}  // namespace cascadium
