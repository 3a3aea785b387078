// SPDX-License-Identifier: MIT
// Links the early profile into a program.
#include "editions/edition_profile.h"

namespace cascadium {
const EditionProfile& BuiltEdition() { return kEditionEarly; }
}  // namespace cascadium
