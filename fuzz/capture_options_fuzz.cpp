// SPDX-License-Identifier: MIT
// The capture tool's command line and the three texts it reads itself. Input: the arguments
// after the program name, separated by NUL bytes. The same bytes are also given whole to the
// clock, frame-time and key-script readers, each checked against a reading of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/capture/options.h"

namespace cascadium::fuzz {
namespace {

__extension__ typedef unsigned __int128 Wide;

// "digits[.digits]" with 1 to 12 whole digits and 1 to `decimals` decimals, in units of
// 10^-decimals, computed wide enough that no text of that shape can overflow.
std::optional<Wide> FixedPoint(std::string_view text, int decimals) {
  std::string_view::size_type point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() || whole.size() > 12) return std::nullopt;
  if (point != std::string_view::npos &&
      (fraction.empty() || fraction.size() > static_cast<size_t>(decimals))) {
    return std::nullopt;
  }
  Wide value = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  for (int i = 0; i < decimals; ++i) {
    char c = i < static_cast<int>(fraction.size()) ? fraction[i] : '0';
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

std::string KeyName(const KeyText& key) {
  if (key == ExtendedKey(kExtendedUp)) return "up";
  Require(key.length == 1, "a scripted key is one character or the up arrow");
  switch (key.chars[0]) {
    case kEscCode: return "esc";
    case kTabCode: return "tab";
    default:
      Require(key.chars[0] >= 32 && key.chars[0] <= 126, "a scripted character is printable");
      return std::string(1, static_cast<char>(key.chars[0]));
  }
}

void CheckClockAndFrameTime(std::string_view text) {
  std::optional<Wide> hundredths = FixedPoint(text, 2);
  std::optional<uint32_t> clock = ParseClock(text);
  if (hundredths && *hundredths < 8'640'000) {
    Require(clock && *clock == *hundredths, "a clock before midnight is read exactly");
  } else {
    Require(!clock, "a clock text outside 0 to 86399.99 is refused");
  }
  std::optional<Wide> nanos = FixedPoint(text, 9);
  std::optional<uint64_t> frameTime = ParseFrameTime(text);
  if (nanos && *nanos <= 86'400'000'000'000ull) {
    Require(frameTime && *frameTime == *nanos, "a frame time up to a day is read exactly");
  } else {
    Require(!frameTime, "a frame time text beyond a day, or malformed, is refused");
  }
}

void CheckKeyScript(std::string_view text) {
  std::vector<ScriptedKey> keys;
  std::string error = ParseKeyScript(text, keys);
  if (!error.empty()) return;
  Require(!keys.empty(), "an accepted script has keys");
  std::string again;
  for (const ScriptedKey& key : keys) {
    Require(key.frame >= 1, "a key's frame is 1 or more");
    if (!again.empty()) again += ',';
    again += std::to_string(key.frame) + ":" + KeyName(key.key);
  }
  std::vector<ScriptedKey> reread;
  Require(ParseKeyScript(again, reread).empty(), "a script written back is read again");
  Require(reread.size() == keys.size(), "the same number of keys");
  for (size_t i = 0; i < keys.size(); ++i) {
    Require(reread[i].frame == keys[i].frame && reread[i].key == keys[i].key,
            "the same keys in the same frames");
  }
}

void CheckCommandLine(std::string_view bytes) {
  std::vector<std::string> args = {"cascadium-capture"};
  std::string_view::size_type at = 0;
  while (at <= bytes.size() && args.size() < 64) {
    std::string_view::size_type end = bytes.find('\0', at);
    if (end == std::string_view::npos) end = bytes.size();
    args.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  CaptureOptions options;
  // An exception thrown out of here would end the tool with a crash instead of a message.
  ParseOutcome outcome = ParseCaptureOptions(static_cast<int>(args.size()), argv.data(), options);
  if (!outcome.ok) {
    Require(!outcome.error.empty(), "a refusal says why");
    Require(outcome.error.find('\n') == std::string::npos, "the reason is one line");
    return;
  }
  Require(outcome.error.empty(), "an accepted command line has no message");
  if (outcome.informationShown) return;
  if (!options.replay.empty()) {
    // The replay file gives the case; none of it may come from the command line as well. Read
    // from what was parsed, not from the words: a word that looks like an option ("--keys=")
    // may be a file name that another option took as its value.
    Require(options.frames == 0 && options.keys.empty(),
            "a replay takes nothing of the case from the command line");
  } else if (!options.saveState.empty()) {
    Require(options.frames >= 0, "no fewer than no frames before a state is saved");
  } else {
    Require(options.frames >= 1, "at least one frame");
  }
  if (!options.loadState.empty()) {
    // The saved state gives the clock and the frame time; the run goes on from there.
    Require(options.replay.empty() && options.record.empty() && options.clockHundredths == 0 &&
                options.frameTimeNanos == CaptureOptions{}.frameTimeNanos,
            "a loaded state takes no clock, frame time, replay or recording");
  }
  Require(options.clockHundredths < 8'640'000, "the clock lies before midnight");
  Require(options.edition != nullptr, "an edition is chosen");
  Require(options.scale == 0 || (options.scale >= 1 && options.scale <= 16), "scale 1 to 16");
  Require(options.gifEvery >= 1, "every M-th frame with M at least 1");
  for (const ScriptedKey& key : options.keys) Require(key.frame >= 1, "keys from frame 1 on");
}

}  // namespace
}  // namespace cascadium::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // --help prints the usage on standard output; the fuzzer reports on standard error.
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cascadium::fuzz;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckClockAndFrameTime(bytes);
  CheckKeyScript(bytes);
  CheckCommandLine(bytes);
  return 0;
}
