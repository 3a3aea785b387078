// SPDX-License-Identifier: MIT
#include "editions/edition_profile.h"

#include <array>

namespace cascadium {
namespace {

// The kernel as shipped, as the program's data: 41 words, the parameter block then the code.
constexpr std::string_view kFourNeighbourKernelText =
    "&H0000,&H0000,&H0000,&H0000,&H0000,&H0000,&H0000,&H0000\n"
    "&H00E8,&H5B00,&HEB83,&H1E13,&H8B2E,&H0047,&HC08E,&H8B2E\n"
    "&H027F,&H8B2E,&H0447,&HD88E,&HB9FC,&H2A30,&HC031,&HC289\n"
    "&H8A26,&H0145,&H8A26,&HFF55,&HD001,&H8A26,&H4855,&HD001\n"
    "&H8A26,&HB855,&HD001,&HE0D1,&HC689,&H8B3E,&HAA04,&HDCE2\n"
    "&HCB1F,EOD\n";

// The five-tap kernel of 1.2: 44 words, the pixel itself summed first.
constexpr std::string_view kFiveTapKernelText =
    "&H0000,&H0000,&H0000,&H0000,&H0000,&H0000,&H0000,&H0000\n"
    "&H00E8,&H5B00,&HEB83,&H1E13,&H8B2E,&H0047,&HC08E,&H8B2E\n"
    "&H027F,&H8B2E,&H0447,&HD88E,&HB9FC,&H2A30,&HC031,&HC289\n"
    "&H8A26,&H2605,&H558A,&H0101,&H26D0,&H558A,&H01FF,&H26D0\n"
    "&H558A,&H0148,&H26D0,&H558A,&H01B8,&HD1D0,&H89E0,&H3EC6\n"
    "&H048B,&HE2AA,&H1FD7,&H00CB,EOD\n";

}  // namespace

// The header's extern declarations give these const objects external linkage, so the include has
// to stay. Designated initializers must follow the struct's field order, and a field left out
// becomes zero without an error. The decay table must reach the largest sum the blur can form:
// four neighbours of at most 255 give 1020. The gravity divisor 8 is 2^3, which lets
// RunParticlePass use its fixed-point fall; a divisor that is no power of two sends it to the
// slower path, particle by particle.
const EditionProfile kEdition14 = {
    .name = "1.4",
    .titleText = " CASCADIUM v.1.4",
    .titleBlanks = 64,
    .particleCapacity = 1000,
    .initialActive = 500,
    .bottomLimit = 148.0f,
    .spoutX = 60.0f,
    .startDx = Drift::kLeftThirdLess019,
    .startDyDivisor = 80.0f,
    .gravityDivisor = 8.0f,
    .escapeTest = Escape::kLeftOfTwo,
    .hasSmoothDeposit = true,
    .decayTop = 1020,
    .decayStart = 10,
    .decayFormula = Decay::kQuarterLessOneAndHalf,
    .shadeFormula = Shade::kNarrowBright,
    .blurMode = BlurMode::kFourNeighbourKernel,
    .kernelText = kFourNeighbourKernelText,
    .kernelWords = 41,
    .windowLeft = 180,
    .overlayColumn = 5,
    .keyFiller = '`',
};

// Shares the kernel text with 1.4, so kernelWords and decayTop have to agree with that profile
// too. Sums below decayStart keep a zero entry in the decay table: here 0 to 4 all give colour 0.
const EditionProfile kEdition13 = {
    .name = "1.3",
    .titleText = " CASCADIUM v.1.3",
    .titleBlanks = 64,
    .particleCapacity = 4000,
    .initialActive = 2000,
    .bottomLimit = 149.0f,
    .spoutX = 60.0f,
    .startDx = Drift::kLeftLessHalf,
    .startDyDivisor = 10.0f,
    .gravityDivisor = 1.0f,
    .escapeTest = Escape::kLeftOfTwo,
    .hasSmoothDeposit = false,
    .decayTop = 1020,
    .decayStart = 5,
    .decayFormula = Decay::kOver428,
    .shadeFormula = Shade::kWideRamp,
    .blurMode = BlurMode::kFourNeighbourKernel,
    .kernelText = kFourNeighbourKernelText,
    .kernelWords = 41,
    .windowLeft = 180,
    .overlayColumn = 5,
    .keyFiller = ' ',
};

// The five-tap sum includes the pixel itself, so decayTop is 5 * 255 = 1275. That and the 44
// kernel words exactly fill kMaxDecayTop and kMaxKernelWords; a larger value needs the constant
// raised first. The spout, drift and escape test belong together: particles start at x = 5 and
// leave on the right, where 1.4 and 1.3 start at 60 and leave on the left.
const EditionProfile kEdition12 = {
    .name = "1.2",
    .titleText = " CASCADIUM v.1.2",
    .titleBlanks = 64,
    .particleCapacity = 4000,
    .initialActive = 2000,
    .bottomLimit = 149.0f,
    .spoutX = 5.0f,
    .startDx = Drift::kRightPlusHalf,
    .startDyDivisor = 10.0f,
    .gravityDivisor = 1.0f,
    .escapeTest = Escape::kRightOf69,
    .hasSmoothDeposit = false,
    .decayTop = 1275,
    .decayStart = 6,
    .decayFormula = Decay::kOver54,
    .shadeFormula = Shade::kWideRamp,
    .blurMode = BlurMode::kFiveTapKernel,
    .kernelText = kFiveTapKernelText,
    .kernelWords = 44,
    .windowLeft = 70,
    .overlayColumn = 20,
    .keyFiller = ' ',
};

// Differs from 1.2 only in its name, title, blanks and blur. There are no kernel words to load,
// yet decayTop stays 1275 because the inline blur also sums five pixels.
const EditionProfile kEditionEarly = {
    .name = "early",
    .titleText = " CASCADIUM",
    .titleBlanks = 70,
    .particleCapacity = 4000,
    .initialActive = 2000,
    .bottomLimit = 149.0f,
    .spoutX = 5.0f,
    .startDx = Drift::kRightPlusHalf,
    .startDyDivisor = 10.0f,
    .gravityDivisor = 1.0f,
    .escapeTest = Escape::kRightOf69,
    .hasSmoothDeposit = false,
    .decayTop = 1275,
    .decayStart = 6,
    .decayFormula = Decay::kOver54,
    .shadeFormula = Shade::kWideRamp,
    .blurMode = BlurMode::kFiveTapInline,
    .kernelText = {},
    .kernelWords = 0,
    .windowLeft = 70,
    .overlayColumn = 20,
    .keyFiller = ' ',
};

namespace {
// In the order the profiles are defined above, which is the order the build reads their names in.
constexpr std::array<const EditionProfile*, 4> kEditions = {&kEdition14, &kEdition13, &kEdition12,
                                                            &kEditionEarly};
}  // namespace

// The span views a constant array of static storage, so callers may keep it, and the pointers in
// it, for the whole program.
std::span<const EditionProfile* const> AllEditions() { return kEditions; }

// The match is exact, so "1.4" finds a profile and "v.1.4" does not. The caller gets a pointer to
// the static profile and must not delete it.
const EditionProfile* FindEdition(std::string_view name) {
  for (const EditionProfile* profile : kEditions) {
    if (profile->name == name) return profile;
  }
  return nullptr;
}

std::string EditionNameList(std::string_view lastJoin) {
  std::string text;
  for (std::size_t i = 0; i < kEditions.size(); ++i) {
    // No separator precedes the first name. With four names, i = 1 and 2 add a comma, and i = 3
    // adds lastJoin between spaces, since 3 + 1 is no longer below 4.
    if (i > 0) text += i + 1 < kEditions.size() ? ", " : " " + std::string(lastJoin) + " ";
    text += kEditions[i]->name;
  }
  return text;
}

}  // namespace cascadium
