// SPDX-License-Identifier: MIT
// Links the 1.2 profile into a program.
#include "editions/edition_profile.h"

namespace cascadium {
const EditionProfile& BuiltEdition() { return kEdition12; }
}  // namespace cascadium
