// SPDX-License-Identifier: MIT
#include "tools/page_tables/page_tables.h"

#include <cstdio>

#include "editions/edition_profile.h"
#include "kit/present/colour.h"
#include "platform/display.h"

namespace cascadium {

// Builds the whole script in one string by appending four arrays in turn, each from a loop over
// the programs' own tables. Names go between single quotes unescaped, so they must hold no quote
// or backslash.
std::string PageTablesScript() {
  std::string text =
      "// Written by cascadium-page-tables when the site is built, from the programs' own "
      "tables.\n"
      "'use strict';\n"
      "const cascadiumTables = Object.freeze({\n"
      "  // The editions by name, the reference edition first.\n"
      "  editions: [";
  const char* separator = "";
  for (const EditionProfile* edition : AllEditions()) {
    text += separator;
    text += "'" + std::string(edition->name) + "'";
    separator = ", ";
  }
  text += "],\n  // The editions whose Space switches the smooth deposit.\n  smooth: [";
  // The loop above leaves ", " here; without the reset this array would open with a comma, which
  // JavaScript reads as an empty first element.
  separator = "";
  for (const EditionProfile* edition : AllEditions()) {
    if (!edition->hasSmoothDeposit) continue;
    // The separator changes only once a name is written, so skipped editions leave no stray comma.
    text += separator;
    text += "'" + std::string(edition->name) + "'";
    separator = ", ";
  }
  text += "],\n  // Each 6-bit palette component as the 8 bits a display shows.\n  levels: [";
  for (int v = 0; v < 64; ++v) {
    text += (v > 0 ? ", " : "") + std::to_string(Expand6To8(static_cast<uint8_t>(v)));
  }
  text += "],\n  // The PC's sixteen text colours, by attribute nibble.\n  textColours: [";
  separator = "";
  for (const Rgb& colour : kTextColours) {
    // Exactly fits "#", six hex digits and the terminating null.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", Expand6To8(colour[0]), Expand6To8(colour[1]),
                  Expand6To8(colour[2]));
    text += separator;
    text += "'" + std::string(hex) + "'";
    separator = ", ";
  }
  text += "],\n});\n";
  return text;
}

}  // namespace cascadium
