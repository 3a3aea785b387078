// SPDX-License-Identifier: MIT
#include "shell/overlay.h"

#include <algorithm>
#include <charconv>

#include "platform/extended_math.h"
#include "platform/text.h"
#include "shell/demo.h"

namespace cascadium {

OverlayLine NumberLine(int64_t value, std::string_view suffix) {
  OverlayLine line;
  auto [end, error] = std::to_chars(line.chars.data(), line.chars.data() + 24, value);
  (void)error;  // 24 characters hold every 64-bit value
  line.length = static_cast<int>(end - line.chars.data());
  std::copy(suffix.begin(), suffix.end(), end);
  line.length += static_cast<int>(suffix.size());
  return line;
}

void UpdateFrameRate(Demo& demo) {
  FrameRateMeter& meter = demo.meter;
  float now = ReadClock(demo.platform);
  // At midnight the clock falls back to 0; the interval is counted across it so the meter keeps
  // updating instead of waiting a whole day for the clock to pass its last reading.
  bool due = now >= meter.lastClock ? MoreThanOneSecond(now, meter.lastClock)
                                    : MoreThanOneSecondAcrossMidnight(now, meter.lastClock);
  if (!due) return;
  meter.lastClock = now;
  meter.framesPerSecond = demo.run.frameCount - meter.lastFrameMark;
  meter.lastFrameMark = demo.run.frameCount;
}

void DrawOverlay(Demo& demo) {
  Display& display = demo.platform.display;
  const int column = demo.profile->overlayColumn;
  SetColours(display, kOverlayColour);
  SetTextCursor(display, kCountLineRow, column);
  PrintLine(display, NumberLine(demo.run.activeCount, " Particles  ").Text());
  SetTextCursor(display, kRateLineRow, column);
  PrintLine(display, NumberLine(demo.meter.framesPerSecond, " FPS  ").Text());
}

void EraseOverlay(Demo& demo) {
  Display& display = demo.platform.display;
  const int column = demo.profile->overlayColumn;
  SetTextCursor(display, kCountLineRow, column);
  PrintLine(display, kOverlayBlanks);
  SetTextCursor(display, kRateLineRow, column);
  PrintLine(display, kOverlayBlanks);
}

}  // namespace cascadium
