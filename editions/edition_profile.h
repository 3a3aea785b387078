// SPDX-License-Identifier: MIT
// The constants that tell the four editions apart. Each program is built with exactly one of
// them; the capture tool carries all four so runs of every edition can be compared.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cascadium {

enum class Drift { kLeftThirdLess019, kLeftLessHalf, kRightPlusHalf };  // startDx
enum class Escape { kLeftOfTwo, kRightOf69 };                           // escapeTest
enum class Decay { kQuarterLessOneAndHalf, kOver428, kOver54 };          // decayFormula
enum class Shade { kNarrowBright, kWideRamp };                           // shadeFormula
enum class BlurMode { kFourNeighbourKernel, kFiveTapKernel, kFiveTapInline };

struct EditionProfile {
  std::string_view name;  // "1.4", "1.3", "1.2", "early"
  std::string_view titleText;
  int titleBlanks;
  int particleCapacity;
  int initialActive;
  float bottomLimit;
  float spoutX;
  Drift startDx;
  float startDyDivisor;      // dy = u / divisor
  float gravityDivisor;      // dy += (u * 0.35) / divisor
  Escape escapeTest;
  bool hasSmoothDeposit;
  int decayTop;
  int decayStart;
  Decay decayFormula;
  Shade shadeFormula;
  BlurMode blurMode;
  std::string_view kernelText;  // empty for the inline blur
  int kernelWords;
  int windowLeft;
  int overlayColumn;
  char keyFiller;
};

inline constexpr int kMaxParticleCapacity = 4000;
inline constexpr int kMaxDecayTop = 1275;
inline constexpr int kMaxKernelWords = 44;

extern const EditionProfile kEdition14;
extern const EditionProfile kEdition13;
extern const EditionProfile kEdition12;
extern const EditionProfile kEditionEarly;

// The profile of the program being built; each program links exactly one definition.
const EditionProfile& BuiltEdition();

// Every edition, the reference edition first: the one list of them that everything else reads
// (the build takes the names from the profiles below in the order they are defined).
std::span<const EditionProfile* const> AllEditions();

// Looks a profile up by its name; nullptr for an unknown name.
const EditionProfile* FindEdition(std::string_view name);

// The names as a sentence lists them, the last joined by `lastJoin`: with "or",
// "1.4, 1.3, 1.2 or early".
std::string EditionNameList(std::string_view lastJoin);

}  // namespace cascadium
