// SPDX-License-Identifier: MIT
#include "hosts/libretro/retro_core.h"

#include <libretro.h>

#include <algorithm>
#include <cstring>

#include "kit/present/present.h"
#include "kit/present/text_picture.h"
#include "kit/state/run_state.h"
#include "platform/font.h"
#include "shell/overlay.h"

namespace cascadium {
namespace {

// The trailer after the padded block: the held buttons, then two bytes that stay zero.
constexpr std::size_t kTrailerSize = 4;

std::size_t LargestRunStateSize() {
  std::size_t largest = 0;
  for (const EditionProfile* edition : AllEditions()) {
    largest = std::max(largest, RunStateSize(*edition));
  }
  return largest;
}

const EditionProfile& EditionOf(const CoreSettings& settings) {
  return settings.edition != nullptr ? *settings.edition : *AllEditions().front();
}

std::string ClockValue(int hour) {
  std::string text = std::to_string(hour) + ":00";
  return hour < 10 ? "0" + text : text;
}

// The libretro key codes of the keys that give no text, and of the keypad, by the PC key.
struct NamedRetroKey {
  unsigned keycode;
  PcKey key;
};
constexpr NamedRetroKey kNamedKeys[] = {
    {RETROK_ESCAPE, PcKey::kEscape}, {RETROK_TAB, PcKey::kTab},
    {RETROK_BACKSPACE, PcKey::kBackspace}, {RETROK_RETURN, PcKey::kEnter},
    {RETROK_KP_ENTER, PcKey::kEnter}, {RETROK_HOME, PcKey::kHome}, {RETROK_UP, PcKey::kArrowUp},
    {RETROK_PAGEUP, PcKey::kPageUp}, {RETROK_LEFT, PcKey::kArrowLeft},
    {RETROK_RIGHT, PcKey::kArrowRight}, {RETROK_END, PcKey::kEnd},
    {RETROK_DOWN, PcKey::kArrowDown}, {RETROK_PAGEDOWN, PcKey::kPageDown},
    {RETROK_INSERT, PcKey::kInsert}, {RETROK_DELETE, PcKey::kDelete},
    {RETROK_F1, PcKey::kF1}, {RETROK_F2, PcKey::kF2}, {RETROK_F3, PcKey::kF3},
    {RETROK_F4, PcKey::kF4}, {RETROK_F5, PcKey::kF5}, {RETROK_F6, PcKey::kF6},
    {RETROK_F7, PcKey::kF7}, {RETROK_F8, PcKey::kF8}, {RETROK_F9, PcKey::kF9},
    {RETROK_F10, PcKey::kF10},
    {RETROK_KP7, PcKey::kNumpad7}, {RETROK_KP8, PcKey::kNumpad8}, {RETROK_KP9, PcKey::kNumpad9},
    {RETROK_KP4, PcKey::kNumpad4}, {RETROK_KP6, PcKey::kNumpad6}, {RETROK_KP1, PcKey::kNumpad1},
    {RETROK_KP2, PcKey::kNumpad2}, {RETROK_KP3, PcKey::kNumpad3}, {RETROK_KP0, PcKey::kNumpad0},
    {RETROK_KP_PERIOD, PcKey::kNumpadDecimal}, {RETROK_KP_PLUS, PcKey::kNumpadAdd},
    {RETROK_KP_MINUS, PcKey::kNumpadSubtract}, {RETROK_KP_MULTIPLY, PcKey::kNumpadMultiply},
    {RETROK_KP_DIVIDE, PcKey::kNumpadDivide},
};

std::optional<PcKey> PcKeyOf(unsigned keycode) {
  for (const NamedRetroKey& named : kNamedKeys) {
    if (named.keycode == keycode) return named.key;
  }
  // The main block's codes are the characters on a US keyboard's labels, unshifted.
  if (keycode < 128) return MainKeyLabelled(static_cast<char>(keycode));
  return std::nullopt;
}

// Converts the pixels of a span (a whole number of eights) whose indices differ from those
// shown, eight at a time, and takes them as shown.
void ConvertChanged(const uint8_t* pixels, uint8_t* shown, uint32_t* out, std::size_t count,
                    const PaletteTables& tables) {
  constexpr std::size_t kStep = sizeof(uint64_t);
  for (std::size_t at = 0; at + kStep <= count; at += kStep) {
    uint64_t now = 0;
    uint64_t before = 0;
    std::memcpy(&now, pixels + at, kStep);
    std::memcpy(&before, shown + at, kStep);
    if (now == before) continue;
    ConvertPixelsByWords(pixels + at, out + at, kStep, tables);
    std::memcpy(shown + at, &now, kStep);
  }
}

// The text rows the overlay prints on, and the one after them that a line break could reach.
constexpr int kCellHeight = static_cast<int>(std::tuple_size_v<GlyphRows>);
constexpr int kOverlayTop = (kCountLineRow - 1) * kCellHeight;
constexpr int kOverlayBottom = std::min((kRateLineRow + 1) * kCellHeight, kScreenHeight);
static_assert(kScreenBytes % 8 == 0 && kFlowColumns % 8 == 0);
static_assert((kOverlayBottom - kOverlayTop) * kScreenWidth % sizeof(uint64_t) == 0);

// The screen through its palette into `picture`. Between two frames of a run the demo draws
// only the flow window (every frame) and the overlay's text rows (while the overlay is shown,
// and once more when Tab erases it); the backdrop, the window's frame, the title and the palette
// are drawn at start-up. So every pixel is converted after a start, a load, the exit screen or
// a palette change, and otherwise only the window's and the overlay's pixels that changed.
void ShowScreen(RetroCore& core) {
  const Display& display = core.demo->platform.display;
  const bool overlay = core.demo->run.showOverlay != 0;
  core.pictureWidth = kScreenWidth;
  core.pictureHeight = kScreenHeight;
  core.picture.resize(kScreenBytes);
  const uint8_t* pixels = display.pixels.data();
  uint8_t* shown = core.shownPixels.data();
  uint32_t* out = core.picture.data();
  // (Compared as bytes: element by element the 768 bytes cost more than the flow window's
  // conversion does.)
  static_assert(sizeof core.shownPalette == 256 * 3);
  if (!core.pictureIsScreen ||
      std::memcmp(core.shownPalette.data(), display.dac.entries.data(), sizeof core.shownPalette) !=
          0) {
    core.shownPalette = display.dac.entries;
    core.shownTables = MakePaletteTables(display.dac.entries);
    ConvertPixels(pixels, out, kScreenBytes, core.shownTables);
    std::memcpy(shown, pixels, kScreenBytes);
  } else {
    const PaletteTables& tables = core.shownTables;
    const std::size_t left = static_cast<std::size_t>(core.demo->profile->windowLeft) + 1;
    const std::size_t top = std::size_t{kWindowTop} * kScreenWidth + left;
    ConvertPixelRows(pixels + top, out + top, kScreenWidth, kFlowColumns, kFlowRows, tables);
    // The shown indices are read only in the overlay's rows: the window's rows among them are
    // kept, and the rest of the window is converted every frame without looking.
    for (int y = std::max(kWindowTop, kOverlayTop);
         y < std::min(kWindowTop + kFlowRows, kOverlayBottom); ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth + left;
      std::memcpy(shown + at, pixels + at, kFlowColumns);
    }
    if (overlay || core.shownOverlay) {
      const std::size_t at = std::size_t{kOverlayTop} * kScreenWidth;
      ConvertChanged(pixels + at, shown + at, out + at,
                     std::size_t{kOverlayBottom - kOverlayTop} * kScreenWidth, tables);
    }
  }
  core.shownOverlay = overlay;
  core.pictureIsScreen = true;
}

void ShowExitScreen(RetroCore& core) {
  TextPicture text = DrawTextScreen(core.demo->platform.display.text, 1);
  core.pictureWidth = text.width;
  core.pictureHeight = text.height;
  core.picture = std::move(text.xrgb);
  core.pictureIsScreen = false;
}

// The clock read `frame` frames after start, as the scripted host reads it.
uint32_t Reading(const VirtualClock& clock) {
  return (clock.startHundredths + ElapsedHundredths(clock.frame, clock.frameTimeNanos).hundredths) %
         kHundredthsPerDay;
}

// Moves the clock to another frame time without a jump: it goes on from its present reading.
void Repace(VirtualClock& clock, uint64_t frameTimeNanos) {
  if (clock.frameTimeNanos == frameTimeNanos) return;
  const uint32_t now = Reading(clock);
  const uint32_t passed = ElapsedHundredths(clock.frame, frameTimeNanos).hundredths;
  clock.startHundredths = (now + kHundredthsPerDay - passed) % kHundredthsPerDay;
  clock.frameTimeNanos = frameTimeNanos;
}

uint64_t FrameNanosFor(int pace) {
  return (kVgaFrameNanos + static_cast<uint64_t>(pace) / 2) / static_cast<uint64_t>(pace);
}

}  // namespace

std::vector<CoreOption> CoreOptions() {
  CoreOption edition{"cascadium_edition", "Edition (restarts the demo)", {}};
  for (const EditionProfile* profile : AllEditions()) edition.values.emplace_back(profile->name);
  CoreOption pace{"cascadium_pace", "Demo frames per video frame", {}};
  for (int p : kPaces) pace.values.push_back(std::to_string(p));
  CoreOption clock{"cascadium_clock", "Clock at start (next start)", {"local"}};
  for (int hour = 0; hour < 24; ++hour) clock.values.push_back(ClockValue(hour));
  return {
      edition,
      {"cascadium_smooth", "Smooth deposit at start (next start)", {"off", "on"}},
      {"cascadium_overlay", "Overlay at start (next start)", {"off", "on"}},
      pace,
      clock,
  };
}

bool ApplyOption(CoreSettings& settings, std::string_view key, std::string_view value) {
  if (key == "cascadium_edition") {
    const EditionProfile* profile = FindEdition(value);
    if (profile == nullptr) return false;
    settings.edition = profile;
    return true;
  }
  if (key == "cascadium_smooth" || key == "cascadium_overlay") {
    if (value != "on" && value != "off") return false;
    (key == "cascadium_smooth" ? settings.smoothAtStart : settings.overlayAtStart) = value == "on";
    return true;
  }
  if (key == "cascadium_pace") {
    for (int p : kPaces) {
      if (value == std::to_string(p)) {
        settings.pace = p;
        return true;
      }
    }
    return false;
  }
  if (key == "cascadium_clock") {
    if (value == "local") {
      settings.fixedClock.reset();
      return true;
    }
    for (int hour = 0; hour < 24; ++hour) {
      if (value == ClockValue(hour)) {
        settings.fixedClock = static_cast<uint32_t>(hour) * 360'000u;
        return true;
      }
    }
    return false;
  }
  return false;
}

std::optional<KeyText> TypeRetroKey(const RetroKeyEvent& event) {
  if (!event.down) return std::nullopt;
  const std::optional<PcKey> key = PcKeyOf(event.keycode);
  if (key) {
    const bool shift = (event.modifiers & RETROKMOD_SHIFT) != 0;
    const bool ctrl = (event.modifiers & RETROKMOD_CTRL) != 0;
    const bool alt = (event.modifiers & RETROKMOD_ALT) != 0;
    const bool mainBlock = key >= PcKey::kKeyA;
    const PcPress press{key, mainBlock ? key : std::nullopt, HeldModifiers(shift, ctrl, alt),
                        (event.modifiers & RETROKMOD_NUMLOCK) != 0};
    const PcTyped typed = TypePress(press);
    if (typed.key.length > 0) return typed.key;
    if (typed.textIsModifiers) return std::nullopt;
  }
  // The character the press typed (the frontend sends it with the press, or in an event of its
  // own with no key code): what the main block and the keypad's text give.
  if (event.character != 0) return TypeCharacter(event.character);
  return std::nullopt;
}

uint32_t RetroHost::ReadTimeOfDay() { return Reading(clock); }

void RetroHost::CollectKeys(KeyQueue& queue) {
  // A full queue drops the key, as a keyboard does.
  for (const KeyText& key : pending) TypeKey(queue, key);
  pending.clear();
}

void RetroHost::PresentFrame(const FrameView&) { ++clock.frame; }

bool StartCore(RetroCore& core, uint32_t startHundredths) {
  const EditionProfile& edition = EditionOf(core.settings);
  core.host.clock = {startHundredths % kHundredthsPerDay, FrameNanosFor(core.settings.pace), 0};
  core.host.pending.clear();
  std::unique_ptr<Demo> demo = CreateDemo(edition, core.host);
  if (!demo) return false;
  core.demo = std::move(demo);
  core.exitScreen = false;
  core.pictureIsScreen = false;
  StartDemo(*core.demo);
  // As the keys would: the demo's own commands, before the first frame.
  if (core.settings.smoothAtStart) HandleKey(*core.demo, kSpaceCode);
  if (core.settings.overlayAtStart) HandleKey(*core.demo, kTabCode);
  ShowScreen(core);
  return true;
}

uint32_t CoreTimeOfDay(const RetroCore& core) { return Reading(core.host.clock); }

bool ChangeSettings(RetroCore& core, const CoreSettings& settings) {
  const bool newEdition = &EditionOf(settings) != &EditionOf(core.settings);
  core.settings = settings;
  if (newEdition || !core.demo) {
    return StartCore(core, settings.fixedClock.value_or(CoreTimeOfDay(core)));
  }
  Repace(core.host.clock, FrameNanosFor(settings.pace));
  return true;
}

void RunCoreFrame(RetroCore& core, uint16_t padState, bool draw) {
  padState = static_cast<uint16_t>(padState & MappedButtons());
  const uint16_t pressed = static_cast<uint16_t>(padState & ~core.padHeld);
  core.padHeld = padState;
  for (const PadMapping& mapping : PadMappings()) {
    if ((pressed & PadBit(mapping.button)) != 0) core.host.pending.push_back(OrdinaryKey(mapping.code));
  }
  if (!core.demo) return;
  if (core.exitScreen) {
    const bool again = std::any_of(core.host.pending.begin(), core.host.pending.end(),
                                   [](const KeyText& k) { return k == OrdinaryKey(kEscCode); });
    core.host.pending.clear();
    if (!again) return;
    const uint32_t now = CoreTimeOfDay(core);
    if (!StartCore(core, core.settings.fixedClock.value_or(now))) return;
  }
  for (int i = 0; i < core.settings.pace; ++i) {
    if (StepDemo(*core.demo) != RunEnd::kRunning) {
      core.exitScreen = true;
      ShowExitScreen(core);
      return;
    }
  }
  if (draw) ShowScreen(core);
}

namespace {

// Whether every byte is zero: eight bytes at a time or-ed together with no early exit (a
// state's padding is some 40 kB, read on every load).
bool AllZero(std::span<const uint8_t> bytes) {
  uint64_t any = 0;
  std::size_t at = 0;
  for (; at + sizeof any <= bytes.size(); at += sizeof any) {
    uint64_t eight = 0;
    std::memcpy(&eight, bytes.data() + at, sizeof eight);
    any |= eight;
  }
  for (; at < bytes.size(); ++at) any |= bytes[at];
  return any == 0;
}

}  // namespace

std::size_t CoreStateSize() { return LargestRunStateSize() + kTrailerSize; }

bool SaveCoreState(const RetroCore& core, std::span<uint8_t> data) {
  if (!core.demo || core.exitScreen || data.size() < CoreStateSize()) return false;
  const std::size_t size = RunStateSize(*core.demo->profile);
  if (!SaveRunState(*core.demo, core.host.clock, data.first(size)).empty()) return false;
  std::fill(data.begin() + static_cast<std::ptrdiff_t>(size), data.end(), uint8_t{0});
  const std::size_t trailer = CoreStateSize() - kTrailerSize;
  data[trailer] = static_cast<uint8_t>(core.padHeld);
  data[trailer + 1] = static_cast<uint8_t>(core.padHeld >> 8);
  return true;
}

bool LoadCoreState(RetroCore& core, std::span<const uint8_t> data) {
  if (!core.demo || data.size() < CoreStateSize()) return false;
  const std::size_t size = RunStateSize(*core.demo->profile);
  const std::size_t trailer = CoreStateSize() - kTrailerSize;
  // Whatever follows the block up to the trailer, and the trailer's last two bytes, are zero in
  // every state saved; the held buttons are only mapped ones.
  const bool zeros = AllZero(data.subspan(size, trailer - size));
  const auto held = static_cast<uint16_t>(data[trailer] | data[trailer + 1] << 8);
  if (!zeros || data[trailer + 2] != 0 || data[trailer + 3] != 0 || (held & ~MappedButtons()) != 0) {
    return false;
  }
  VirtualClock clock = core.host.clock;
  if (!LoadRunState(data.first(size), *core.demo, clock).empty()) return false;
  core.host.clock = clock;
  // Keys typed since the last frame stay for the next: a frontend running ahead loads a state
  // between the user's press and the frame that is to read it.
  core.padHeld = held;
  // The picture is made afresh by the next frame run, so a load that is followed by another
  // (rewinding several frames) converts nothing.
  core.exitScreen = false;
  core.pictureIsScreen = false;
  return true;
}

}  // namespace cascadium
