// The capture tool's command line: a replayable case (clock, frames, keys) and what to write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition_profile.h"
#include "hosts/headless/virtual_host.h"

namespace cascadium {

enum class KernelKind { kNative, kMachineCode };

struct CaptureOptions {
  // A replay file to run instead of a case given by clock, frames, keys, frame time and
  // edition; the file holds all of those.
  std::string replay;
  uint32_t clockHundredths = 0;
  int64_t frames = 0;
  std::vector<ScriptedKey> keys;
  uint64_t frameTimeNanos = 20'000'000;  // 0.02 s
  const EditionProfile* edition = &kEdition14;
  KernelKind kernel = KernelKind::kNative;
  std::string png;
  int scale = 0;  // 0: the plain 320 x 200 picture
  std::string gif;
  int64_t gifEvery = 1;
  std::string dumpBuffer;
  std::string dumpScreen;
  std::string dumpPalette;
  std::string dumpParticles;
  std::string dumpText;
  std::string record;  // the run written as a replay file
};

struct ParseOutcome {
  bool ok = false;
  bool helpShown = false;  // --help printed the usage; nothing else to do
  std::string error;       // one line for stderr when !ok
};

ParseOutcome ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options);

// Seconds since midnight with at most two decimals, read exactly into whole hundredths.
std::optional<uint32_t> ParseClock(std::string_view text);
// Seconds with at most nine decimals, read exactly into nanoseconds.
std::optional<uint64_t> ParseFrameTime(std::string_view text);
// FRAME:KEY items separated by commas; empty error on success.
std::string ParseKeyScript(std::string_view text, std::vector<ScriptedKey>& keys);

}  // namespace cascadium
