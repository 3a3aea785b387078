// SPDX-License-Identifier: MIT
// The capture tool's command line: a replayable case (clock, frames, keys) and what to write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition_profile.h"
#include "kit/cli/program_options.h"
#include "kit/headless/virtual_host.h"
#include "kit/script/run_script.h"

namespace cascadium {

enum class KernelKind { kNative, kMachineCode };

struct CaptureOptions {
  // A replay file to run instead of a case given by clock, frames, keys, frame time and
  // edition: the file holds all of those, and the run is checked against it as it goes.
  std::string replay;
  uint32_t clockHundredths = 0;
  int64_t frames = 0;
  std::vector<ScriptedKey> keys;
  uint64_t frameTimeNanos = 20'000'000;  // 0.02 s
  const EditionProfile* edition = &kEdition14;
  KernelKind kernel = KernelKind::kNative;
  std::string png;
  std::string pngText;  // the exit screen as a picture, after a run that shows it
  int scale = 0;  // 0: the plain 320 x 200 picture, and a 320 x 240 GIF
  std::string gif;
  int64_t gifEvery = 1;
  std::string dumpBuffer;
  std::string dumpScreen;
  std::string dumpPalette;
  std::string dumpParticles;
  std::string dumpText;
  std::string record;  // the run written as a replay file
  // A run state to go on from instead of start-up: it holds the edition and the clock, and
  // `frames` more frames run. `editionNamed` says --edition was given, to be checked against it.
  std::string loadState;
  bool editionNamed = false;
  std::string saveState;  // the state after the last frame, for a later --load-state
  // The run as a video file, its format by the extension (.mkv, .webm, .mp4).
  std::string video;
  int videoFps = 70;  // the VGA mode's refresh: one demo frame per video frame
  int64_t videoEvery = 1;
  int videoQuality = -1;  // the encoder's rate factor; -1 for lossless, or H.264's default
};

// Why --kernel machine-code cannot run `edition`, or empty where it can: the unnumbered edition
// blurs in ordinary code and has no kernel image to interpret.
inline std::string MachineCodeKernelRefusal(const EditionProfile& edition) {
  if (edition.blurMode != BlurMode::kFiveTapInline) return {};
  return "--kernel machine-code: edition " + std::string(edition.name) +
         " has no machine-code kernel (its blur is ordinary code)";
}

// Every option that names a file to write, with the member that holds its name; an empty name
// means the file is not asked for.
struct OutputOption {
  std::string_view flag;
  std::string CaptureOptions::*path;
};
inline constexpr std::array<OutputOption, 11> kOutputOptions = {{
    {"--png", &CaptureOptions::png},
    {"--png-text", &CaptureOptions::pngText},
    {"--gif", &CaptureOptions::gif},
    {"--dump-buffer", &CaptureOptions::dumpBuffer},
    {"--dump-screen", &CaptureOptions::dumpScreen},
    {"--dump-palette", &CaptureOptions::dumpPalette},
    {"--dump-particles", &CaptureOptions::dumpParticles},
    {"--dump-text", &CaptureOptions::dumpText},
    {"--record", &CaptureOptions::record},
    {"--save-state", &CaptureOptions::saveState},
    {"--video", &CaptureOptions::video},
}};

// Whether the run writes any file; a run that writes none prints its dumps' digests instead.
bool WritesFiles(const CaptureOptions& options);

using ParseOutcome = OptionsOutcome;

ParseOutcome ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options);

}  // namespace cascadium
