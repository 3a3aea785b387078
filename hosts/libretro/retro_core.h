// SPDX-License-Identifier: MIT
// The demo as a libretro core, apart from the C entry points: one run on a clock that advances
// by a fixed time per frame, keys from the frontend's keyboard callback and the RetroPad, the
// exit screen after Esc, and save states. Everything here is deterministic per frame, so the
// frontend may run frames twice (run-ahead) or go back (rewind) through the save states.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition_profile.h"
#include "hosts/libretro/palette_convert.h"
#include "kit/headless/virtual_host.h"
#include "kit/keys/pad_keys.h"
#include "kit/keys/pc_keys.h"
#include "shell/demo.h"
#include "shell/run_demo.h"

namespace cascadium {

// The VGA mode's refresh: a 25.175 MHz dot clock over 800 dots by 449 lines, about 70.086 Hz.
inline constexpr double kVgaRefreshHz = 25'175'000.0 / (800.0 * 449.0);
// One refresh in whole nanoseconds, the time a frame adds to the clock at the default pace.
inline constexpr uint64_t kVgaFrameNanos = 14'268'123;
inline constexpr double kDisplayAspect = 4.0 / 3.0;


// The core's options, as the frontend gives them.
struct CoreSettings {
  const EditionProfile* edition = nullptr;  // the reference edition unless set
  bool smoothAtStart = false;
  bool overlayAtStart = false;
  int pace = 1;  // demo frames per video frame
  std::optional<uint32_t> fixedClock;  // hundredths since midnight; none: the local time
};
inline constexpr std::array<int, 8> kPaces = {1, 2, 3, 4, 5, 10, 20, 50};

struct CoreOption {
  std::string key;
  std::string description;        // what the frontend shows
  std::vector<std::string> values;  // the first is the default
};
// edition, smooth deposit at start, overlay at start, pace, clock at start.
std::vector<CoreOption> CoreOptions();
// Reads one option's value into `settings`; false (settings unchanged) for an unknown key or
// value.
bool ApplyOption(CoreSettings& settings, std::string_view key, std::string_view value);

// A key event as the frontend's keyboard callback reports it: the libretro key code, the
// character it typed (0 for none) and the libretro modifier bits.
struct RetroKeyEvent {
  bool down = false;
  unsigned keycode = 0;
  uint32_t character = 0;
  uint16_t modifiers = 0;
};
// The PC key the event types, by the shared key table; nothing for a release or a press that
// types nothing.
std::optional<KeyText> TypeRetroKey(const RetroKeyEvent& event);

// The host the demo runs on inside the core: a virtual clock and the keys the frontend gave.
class RetroHost final : public Host {
 public:
  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;
  void PresentFrame(const FrameView& frame) override;
  HostRequest Request() override { return HostRequest::kGoOn; }

  VirtualClock clock;
  std::vector<KeyText> pending;  // typed since the last poll
};

// The whole core between two calls of the frontend.
struct RetroCore {
  CoreSettings settings;
  RetroHost host;
  std::unique_ptr<Demo> demo;
  bool exitScreen = false;         // the run ended with Esc: the exit screen is the picture
  uint16_t padHeld = 0;            // the mapped buttons held at the last frame
  std::vector<uint32_t> picture;   // the frame last made, 0xFFRRGGBB (XRGB8888)
  int pictureWidth = 0;
  int pictureHeight = 0;
  // What `picture` shows while it is the graphics screen, so that a frame converts only the
  // pixels that changed: the indices it was made from (kept up to date in the overlay's rows,
  // the only ones compared), the palette, the palette ready for conversion, and whether the
  // overlay was shown.
  bool pictureIsScreen = false;
  std::array<uint8_t, kScreenBytes> shownPixels{};
  std::array<Rgb, 256> shownPalette{};
  PaletteTables shownTables;
  bool shownOverlay = false;
};

// Starts a run afresh with `settings`, its clock at `startHundredths`; false when there is no
// memory for it.
bool StartCore(RetroCore& core, uint32_t startHundredths);
// The time of day the core's clock reads now.
uint32_t CoreTimeOfDay(const RetroCore& core);
// Takes new settings: another edition starts a run afresh at once; another pace keeps the run
// and its clock, the frames from now on adding the new frame time; the rest wait for the next
// start.
bool ChangeSettings(RetroCore& core, const CoreSettings& settings);

// One video frame: the pad's state (bits by button number) is read against the last frame's, a
// new press typing its key; then `pace` demo frames run, or on the exit screen Esc or Start
// starts a run afresh. Afterwards `picture` holds the frame, unless `draw` is false (the
// frontend will not show it: a frame run ahead, or skipped), when `picture` stays as it was.
void RunCoreFrame(RetroCore& core, uint16_t padState, bool draw = true);

// Save states: the run's whole-state block at the front, then zeros up to the largest block of
// any edition, so the size is the same whatever the edition, then the pad's held buttons.
std::size_t CoreStateSize();
bool SaveCoreState(const RetroCore& core, std::span<uint8_t> data);
// Saving is refused (false) while the exit screen is shown: that run has no next frame. Loading
// refuses (false, the core unchanged) a state of another edition and a damaged one; a state
// loaded on the exit screen takes the run back to where it was saved.
bool LoadCoreState(RetroCore& core, std::span<const uint8_t> data);

}  // namespace cascadium
