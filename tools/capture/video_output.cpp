// SPDX-License-Identifier: MIT
#include "tools/capture/video_output.h"

#include <cstdio>

#include "kit/video/video_picture.h"

namespace cascadium {
namespace {

// The progress line is redrawn at most this often.
constexpr std::chrono::milliseconds kProgressInterval{250};

}  // namespace

int VideoScale(const CaptureOptions& options) {
  if (options.scale > 0) return options.scale;
  return VideoFormatFor(options.video) == VideoFormat::kH264Mp4 ? 2 : 0;
}

// Keeps a reference to `options`, which must outlive this object.
VideoOutput::VideoOutput(const CaptureOptions& options, int64_t totalFrames,
                         std::ostream* progress)
    : options_(options),
      totalFrames_(totalFrames),
      progress_(progress),
      scale_(VideoScale(options)) {}

bool VideoOutput::Open(std::FILE* file, std::string& error) {
  VideoSettings settings;
  // Dereferenced as it comes, so the options must already name a known format.
  settings.format = *VideoFormatFor(options_.video);
  settings.width = VideoPictureWidth(scale_);
  settings.height = VideoPictureHeight(scale_);
  settings.framesPerSecond = options_.videoFps;
  settings.quality = options_.videoQuality;
  if (scale_ == 0) {
    // The plain screen's pixels, which a 4:3 display shows 1.2 times as tall as wide.
    settings.pixelAspectNumerator = 5;
    settings.pixelAspectDenominator = 6;
  }
  settings.name = options_.video;
  started_ = std::chrono::steady_clock::now();
  shown_ = started_ - kProgressInterval;  // the first frame's line at once
  return writer_.Open(file, settings, error);
}

bool VideoOutput::Present(const Display& display, int64_t frame, bool escRead,
                          std::string& error) {
  // With videoEvery 3, frames 3, 6 and 9 are taken, and frame 7 too if esc was read in it. Frame 0
  // would pass the remainder test, so it is ruled out separately.
  if (frame == 0 || (frame % options_.videoEvery != 0 && !escRead)) return true;
  if (!writer_.AddScreen(display.pixels, display.dac.entries, scale_, error)) return false;
  ShowProgress(frame, false);
  return true;
}

bool VideoOutput::Finish(std::string& error) {
  const bool ok = writer_.Finish(error);
  // Done on failure too, so that an error message starts on an empty line.
  EndProgress();
  return ok;
}

void VideoOutput::ShowProgress(int64_t frame, bool last) {
  if (progress_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (!last && now - shown_ < kProgressInterval) return;
  shown_ = now;
  const double seconds = std::chrono::duration<double>(now - started_).count();
  const double rate = seconds > 0 ? static_cast<double>(frame) / seconds : 0;
  // At frame 250 of 1000 after 10 s the rate is 25 frames/s, so 750 / 25 gives 30 s left; the 0.5
  // rounds to the nearest second, and a rate of 0 skips the division.
  const int64_t left = rate > 0 ? static_cast<int64_t>(
                                      static_cast<double>(totalFrames_ - frame) / rate + 0.5)
                                : 0;
  char line[160];
  // \r goes back to the line's start and \033[K erases what a longer earlier line left.
  std::snprintf(line, sizeof line,
                "\rcascadium-capture: frame %lld of %lld, %.0f frames/s, %lld s left\033[K",
                static_cast<long long>(frame), static_cast<long long>(totalFrames_), rate,
                static_cast<long long>(left));
  *progress_ << line << std::flush;
  progressShown_ = true;
}

void VideoOutput::EndProgress() {
  // Writes nothing when no line is up, so a second call has no effect.
  if (progress_ == nullptr || !progressShown_) return;
  *progress_ << "\r\033[K" << std::flush;
  progressShown_ = false;
}

}  // namespace cascadium
