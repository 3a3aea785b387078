#include "tools/capture/options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>

#include "tools/capture/message.h"

namespace cascadium {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "digits[.digits]" exactly as a count of 10^-decimals units.
std::optional<uint64_t> ParseFixedPoint(std::string_view text, int decimals, uint64_t limit) {
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() || whole.size() > 12) return std::nullopt;
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > size_t(decimals))) {
    return std::nullopt;
  }
  // Twelve whole digits and nine decimals would pass 2^64, so the value is held to the limit
  // as it grows: once there, more digits only take it further.
  uint64_t value = 0;
  auto append = [&](char c) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    return value < limit;
  };
  for (char c : whole) {
    if (!append(c)) return std::nullopt;
  }
  for (int i = 0; i < decimals; ++i) {
    if (!append(i < static_cast<int>(fraction.size()) ? fraction[i] : '0')) return std::nullopt;
  }
  return value;
}

std::optional<KeyText> KeyByName(std::string_view name) {
  if (name == "+") return OrdinaryKey(kPlusCode);
  if (name == "-") return OrdinaryKey(kMinusCode);
  if (name == "tab") return OrdinaryKey(kTabCode);
  if (name == "space") return OrdinaryKey(kSpaceCode);
  if (name == "esc") return OrdinaryKey(kEscCode);
  if (name == "up") return ExtendedKey(kExtendedUp);
  if (name.size() == 1 && name[0] >= 32 && name[0] <= 126) {
    return OrdinaryKey(static_cast<uint8_t>(name[0]));
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> ParseClock(std::string_view text) {
  auto value = ParseFixedPoint(text, 2, 8'640'000);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::optional<uint64_t> ParseFrameTime(std::string_view text) {
  return ParseFixedPoint(text, 9, 86'400'000'000'001ull);
}

std::string ParseKeyScript(std::string_view text, std::vector<ScriptedKey>& keys) {
  keys.clear();
  size_t at = 0;
  while (at < text.size()) {
    size_t colon = text.find(':', at);
    if (colon == std::string_view::npos) return "malformed key item (expected FRAME:KEY)";
    std::string_view frameText = text.substr(at, colon - at);
    int64_t frame = 0;
    auto [end, error] = std::from_chars(frameText.data(), frameText.data() + frameText.size(), frame);
    if (frameText.empty() || error != std::errc{} || end != frameText.data() + frameText.size() ||
        frame < 1) {
      return "malformed key item '" + Shown(text.substr(at)) + "' (FRAME must be 1 or more)";
    }
    // The key runs to the next comma, except that a key may itself be a comma.
    size_t keyStart = colon + 1;
    size_t keyEnd = text.find(',', keyStart == text.size() ? keyStart : keyStart + 1);
    if (keyEnd == std::string_view::npos) keyEnd = text.size();
    std::string_view name = text.substr(keyStart, keyEnd - keyStart);
    auto key = KeyByName(name);
    if (!key) return "malformed key item: unknown key '" + Shown(name) + "'";
    keys.push_back({frame, *key});
    at = keyEnd + 1;
    if (keyEnd + 1 == text.size()) return "malformed key script: ends with a comma";
  }
  if (keys.empty()) return "malformed key script: no items";
  return {};
}

ParseOutcome ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options) {
  CLI::App app{"Runs the demo headless with a virtual clock and writes its pictures and memory."};
  app.name("cascadium-capture");
  std::string clockText, keysText, frameTimeText, editionText = "1.4", kernelText = "native";
  app.add_option("--clock", clockText, "time of day at start, seconds (two decimals)")
      ->required();
  app.add_option("--frames", options.frames, "frames to run (1 or more)")->required();
  app.add_option("--keys", keysText, "FRAME:KEY items, e.g. 5:+,40:tab,200:esc");
  app.add_option("--frame-time", frameTimeText, "virtual seconds per frame (default 0.02)");
  app.add_option("--edition", editionText, "1.4, 1.3, 1.2 or early");
  app.add_option("--kernel", kernelText, "native or machine-code");
  app.add_option("--png", options.png, "the screen as a PNG");
  app.add_option("--scale", options.scale, "PNG at K times the 4:3 display size");
  app.add_option("--gif", options.gif, "an animated GIF of the run at the display's shape");
  app.add_option("--gif-every", options.gifEvery, "every M-th frame goes into the GIF");
  app.add_option("--dump-buffer", options.dumpBuffer, "the 10948 bytes of the flow buffer");
  app.add_option("--dump-screen", options.dumpScreen, "the 64000-byte screen");
  app.add_option("--dump-palette", options.dumpPalette, "768 bytes of 6-bit red, green, blue");
  app.add_option("--dump-particles", options.dumpParticles, "16 bytes per particle record");
  app.add_option("--dump-text", options.dumpText, "the 80 x 25 exit screen, 4000 bytes");

  ParseOutcome outcome;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The usage is all the tool ever writes on standard output; closed, that is a failure.
    errno = 0;
    std::cout << app.help() << std::flush;
    if (!std::cout) {
      outcome.error = "cannot write the usage on standard output";
      if (errno != 0) outcome.error += std::string(": ") + std::strerror(errno);
      return outcome;
    }
    outcome.ok = true;
    outcome.helpShown = true;
    return outcome;
  } catch (const CLI::ParseError& e) {
    // CLI11 may quote the argument it stopped at, and spreads some messages over lines.
    std::string message = e.what();
    for (char& c : message) {
      if (c == '\n') c = ' ';
    }
    outcome.error = Shown(message);
    return outcome;
  }
  if (!CASCADIUM_PICTURES && (app.count("--png") > 0 || app.count("--gif") > 0)) {
    outcome.error = std::string(app.count("--png") > 0 ? "--png" : "--gif") +
                    ": this build writes no pictures (it has no libpng or giflib); the --dump-* "
                    "options work";
    return outcome;
  }
  auto clock = ParseClock(clockText);
  if (!clock) {
    outcome.error = "--clock must be seconds since midnight, 0 to below 86400, at most two "
                    "decimals (got '" + Shown(clockText) + "')";
    return outcome;
  }
  options.clockHundredths = *clock;
  if (options.frames < 1) {
    outcome.error = "--frames must be 1 or more";
    return outcome;
  }
  if (!frameTimeText.empty()) {
    auto frameTime = ParseFrameTime(frameTimeText);
    if (!frameTime) {
      outcome.error = "--frame-time must be seconds, up to 86400 with at most nine decimals "
                      "(got '" + Shown(frameTimeText) + "')";
      return outcome;
    }
    options.frameTimeNanos = *frameTime;
  }
  if (app.count("--keys") > 0) {
    std::string error = ParseKeyScript(keysText, options.keys);
    if (!error.empty()) {
      outcome.error = "--keys: " + error;
      return outcome;
    }
  }
  options.edition = FindEdition(editionText);
  if (options.edition == nullptr) {
    outcome.error = "--edition must be 1.4, 1.3, 1.2 or early (got '" + Shown(editionText) + "')";
    return outcome;
  }
  if (kernelText == "native") {
    options.kernel = KernelKind::kNative;
  } else if (kernelText == "machine-code") {
    options.kernel = KernelKind::kMachineCode;
  } else {
    outcome.error = "--kernel must be native or machine-code (got '" + Shown(kernelText) + "')";
    return outcome;
  }
  if (app.count("--scale") > 0 && (options.scale < 1 || options.scale > 16)) {
    outcome.error = "--scale must be 1 to 16";
    return outcome;
  }
  if (options.gifEvery < 1) {
    outcome.error = "--gif-every must be 1 or more";
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

}  // namespace cascadium
