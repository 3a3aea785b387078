// SPDX-License-Identifier: MIT
// What the window tests compare the real program against: the headless model of the same
// program, which shows the same screen outside the flow window and prints the same exit screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "kit/headless/headless_demo.h"
#include "kit/present/colour.h"
#include "kit/present/terminal_text.h"
#include "shell/overlay.h"

namespace cascadium {

inline const std::string kProgram = CASCADIUM_PROGRAM_PATH;
inline const std::string kTitle = "Cascadium 1.4";
// Generous: CI runs the window tests side by side.
inline constexpr std::chrono::milliseconds kPatience(10000);

// The screen after start-up; with `overlayCount`, the overlay's count line for that many
// particles on it too. Outside the flow window (and the rate line) it is the same in every run.
inline Display ModelScreen(std::optional<int> overlayCount = std::nullopt) {
  HeadlessDemo model(kEdition14, 0);
  if (overlayCount) {
    model.demo->run.activeCount = static_cast<int16_t>(*overlayCount);
    DrawOverlay(*model.demo);
  }
  return model.demo->platform.display;
}

// A model pixel as the window shows it, 0xRRGGBB.
inline uint32_t ModelColour(const Display& display, int x, int y) {
  const Rgb& c = display.dac.entries[display.pixels[y * kScreenWidth + x]];
  return uint32_t{Expand6To8(c[0])} << 16 | uint32_t{Expand6To8(c[1])} << 8 | Expand6To8(c[2]);
}

// The exit screen the program must print, as the reader of its output gets it: on a terminal
// each line break arrives as a carriage return and a line feed.
inline std::string ExpectedExitScreen(TextOutput output) {
  HeadlessDemo model(kEdition14, 0, 20'000'000, {{1, OrdinaryKey(kEscCode)}});
  model.Frame();
  const std::string text = RenderTextScreen(model.demo->platform.display.text, output);
  if (output == TextOutput::kPlain) return text;
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

}  // namespace cascadium
