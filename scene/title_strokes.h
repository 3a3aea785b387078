// SPDX-License-Identifier: MIT
// The title word CASCADIUM as stroke macros: a dark shadow copy and a bright highlight copy that
// draw the same strokes. The word is a tall initial C and eight small capitals, one pixel per
// unit, in a box 51 wide and 7 high whose top-left corner is the start point.
#pragma once

#include <string_view>

namespace cascadium {

// The strokes alone, letter by letter. Each letter begins with a blank move to its first pixel;
// the last moves carry the pen, without drawing, to 52 pixels right of the start point.
#define CASCADIUM_TITLE_STROKES \
  "br4l3gd4fr3"      /* C, tall: columns 0-4, rows 0-6    */ \
  "br2u2e2f2dnl4d"   /* A: columns 6-10, rows 2-6         */ \
  "br2r3ehl2her3"    /* S: columns 12-16                  */ \
  "br6l3gd2fr3"      /* C: columns 18-22                  */ \
  "br2u2e2f2dnl4d"   /* A: columns 24-28                  */ \
  "br2u4r3fd2gl3"    /* D: columns 30-34                  */ \
  "br6r2blu4nlr"     /* I: columns 36-38                  */ \
  "br2d3fr2eu3"      /* U: columns 40-44                  */ \
  "br2nd4f2e2d4"     /* M: columns 46-50                  */ \
  "be2bu4"           /* to the pen's end                  */

inline constexpr std::string_view kShadowMacro = "c30" CASCADIUM_TITLE_STROKES;
inline constexpr std::string_view kHighlightMacro = "c255" CASCADIUM_TITLE_STROKES;

#undef CASCADIUM_TITLE_STROKES

}  // namespace cascadium
