// SPDX-License-Identifier: MIT
#include "kit/saver/saver_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace cascadium {
namespace {

// Carries the screensaver's settings between their forms: text values to be stored, a settings
// struct, and the keys typed into the demo at its start. Reading stored values is lenient, and one
// that does not parse changes nothing, while the command line is strict and stops at the first
// fault with a message. A caller builds the key list with StartingKeys, then offers it to the
// queue through TypeStartingKeys frame after frame, keeping the count of typed keys itself. The
// other functions word the dialogs' choices from the edition table and judge pointer movement.
constexpr int kCountStep = 50;

std::optional<int> ReadNumber(std::string_view text, int low, int high) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: "12x" stops at the x and is refused, as are a leading
  // space or plus sign and a value too large for an int.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<uint64_t> ReadHandle(std::string_view text) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Zero is refused because SaverCommand uses it for "no window".
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value == 0) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> ReadSwitch(std::string_view text) {
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

}  // namespace

std::vector<KeyText> StartingKeys(const SaverSettings& settings) {
  std::vector<KeyText> keys;
  const EditionProfile& edition =
      settings.edition != nullptr ? *settings.edition : *AllEditions().front();
  if (settings.particles > 0) {
    // No key past the edition's range, where the demo would ignore it.
    const int wanted = std::clamp(settings.particles, kCountStep, edition.particleCapacity);
    // The nearest count the demo's steps reach, a half step rounding away from the start.
    const int difference = wanted - edition.initialActive;
    // Division truncates towards zero, so half a step is added away from zero first: 130 gives 155
    // / 50 = 3 keys, -125 gives -150 / 50 = -3, and 20 gives 45 / 50 = 0, no key at all.
    const int steps =
        (difference >= 0 ? difference + kCountStep / 2 : difference - kCountStep / 2) / kCountStep;
    const uint8_t code = steps >= 0 ? kPlusCode : kMinusCode;
    for (int i = 0; i < (steps >= 0 ? steps : -steps); ++i) keys.push_back(OrdinaryKey(code));
  }
  if (settings.smooth) keys.push_back(OrdinaryKey(kSpaceCode));
  if (settings.overlay) keys.push_back(OrdinaryKey(kTabCode));
  return keys;
}

// When the queue refuses a key, `typed` still points at it, so the next call tries the same key
// again and the order holds.
void TypeStartingKeys(const std::vector<KeyText>& keys, std::size_t& typed, KeyQueue& queue) {
  while (typed < keys.size() && TypeKey(queue, keys[typed])) ++typed;
}

std::string EditionChoiceLabel(const EditionProfile& edition) {
  // A name of digits and dots alone, such as "1.4", reads as a number; "early" does not.
  const bool numbered = edition.name.find_first_not_of("0123456789.") == std::string_view::npos;
  return numbered ? "Edition " + std::string(edition.name)
                  : "The " + std::string(edition.name) + " edition";
}

std::string ParticleChoiceLabel(int particles) {
  if (particles == 0) return "The edition's own number of particles";
  std::string label = std::to_string(particles) + " particles";
  std::string room;
  bool all = true;
  for (const EditionProfile* edition : AllEditions()) {
    if (edition->particleCapacity < particles) {
      // One edition without room is enough to make the label list those that have it.
      all = false;
      continue;
    }
    room += (room.empty() ? "" : ", ") + std::string(edition->name);
  }
  return all ? label : label + " (" + room + ")";
}

std::string PaceChoiceLabel(int fps) {
  if (fps == 0) return "One frame per display refresh";
  // The pace of the VGA's 70 Hz mode the demo ran in.
  if (fps == 70) return "70 frames a second (the period's hardware)";
  return std::to_string(fps) + " frames a second";
}

std::string SmoothChoiceLabel() {
  std::string editions;
  int count = 0;
  for (const EditionProfile* edition : AllEditions()) {
    if (!edition->hasSmoothDeposit) continue;
    editions += (editions.empty() ? "" : ", ") + std::string(edition->name);
    ++count;
  }
  return "Smooth (sub-pixel) deposit (edition" + std::string(count > 1 ? "s " : " ") + editions +
         ")";
}

// The reference point is set once and not moved afterwards, so slow drift adds up: first seen at x
// = 100, the pointer may reach 104 unnoticed, and 105 counts as moved.
bool PointerMoved(PointerWatch& watch, int x, int y) {
  if (!watch.placed) {
    watch = PointerWatch{true, x, y};
    return false;
  }
  return std::abs(x - watch.x) > kPointerJitter || std::abs(y - watch.y) > kPointerJitter;
}

std::optional<SaverCommand> ReadSaverCommand(const std::vector<std::string>& arguments,
                                             std::string& error) {
  SaverCommand command;
  if (arguments.empty()) return command;
  const std::string& first = arguments[0];
  if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) {
    error = "expected /s, /p HWND or /c (got '" + first + "')";
    return std::nullopt;
  }
  // The cast keeps a negative char out of tolower, where it would be undefined.
  const char letter = char(std::tolower(static_cast<unsigned char>(first[1])));
  // What follows the letter must be nothing or start with a colon: "/p:1234" leaves "1234", while
  // "/p1234" is refused.
  std::string_view rest = std::string_view(first).substr(2);
  if (!rest.empty() && rest[0] == ':') rest.remove_prefix(1);
  else if (!rest.empty()) {
    error = "expected /s, /p HWND or /c (got '" + first + "')";
    return std::nullopt;
  }
  std::size_t used = 1;
  std::optional<uint64_t> handle;
  if (!rest.empty()) {
    handle = ReadHandle(rest);
    if (!handle) {
      error = "a window handle must be a positive decimal number (got '" + std::string(rest) + "')";
      return std::nullopt;
    }
  } else if (arguments.size() > 1 && (letter == 'p' || letter == 'c')) {
    // Only /p and /c look for a handle in the next argument; after /s it stays unused and is
    // refused below as unexpected.
    handle = ReadHandle(arguments[1]);
    if (!handle) {
      error = "a window handle must be a positive decimal number (got '" + arguments[1] + "')";
      return std::nullopt;
    }
    used = 2;
  }
  switch (letter) {
    case 's':
      if (handle) {
        error = "/s takes no window handle";
        return std::nullopt;
      }
      command.mode = SaverMode::kFullscreen;
      break;
    case 'p':
      if (!handle) {
        error = "/p needs the preview window's handle, as /p 1234";
        return std::nullopt;
      }
      command.mode = SaverMode::kPreview;
      break;
    case 'c':
      command.mode = SaverMode::kSettings;
      break;
    default:
      error = "expected /s, /p HWND or /c (got '" + first + "')";
      return std::nullopt;
  }
  if (used < arguments.size()) {
    error = "unexpected argument '" + arguments[used] + "'";
    return std::nullopt;
  }
  // ReadHandle refuses 0, so 0 here can only mean that no handle was given.
  command.window = handle.value_or(0);
  return command;
}

std::vector<SaverValue> WriteSaverValues(const SaverSettings& settings) {
  const EditionProfile& edition =
      settings.edition != nullptr ? *settings.edition : *AllEditions().front();
  return {{"Edition", std::string(edition.name)},
          {"Particles", std::to_string(settings.particles)},
          {"Smooth", settings.smooth ? "1" : "0"},
          {"Overlay", settings.overlay ? "1" : "0"},
          {"Fps", std::to_string(settings.fps)}};
}

// Each value is judged by itself, in any order; if a name comes twice, the last readable one wins.
SaverSettings ReadSaverValues(const std::vector<SaverValue>& values) {
  SaverSettings settings;
  settings.edition = AllEditions().front();
  for (const SaverValue& value : values) {
    if (value.name == "Edition") {
      if (const EditionProfile* edition = FindEdition(value.text)) settings.edition = edition;
    } else if (value.name == "Particles") {
      // Zero lies below the range ReadNumber is given, so it is accepted separately.
      if (value.text == "0") settings.particles = 0;
      else if (auto n = ReadNumber(value.text, kSaverMinimumParticles, kSaverMaximumParticles))
        settings.particles = *n;
    } else if (value.name == "Smooth") {
      if (auto on = ReadSwitch(value.text)) settings.smooth = *on;
    } else if (value.name == "Overlay") {
      if (auto on = ReadSwitch(value.text)) settings.overlay = *on;
    } else if (value.name == "Fps") {
      if (value.text == "0") settings.fps = 0;
      else if (auto n = ReadNumber(value.text, 1, kSaverMaximumFps)) settings.fps = *n;
    }
  }
  return settings;
}

}  // namespace cascadium
