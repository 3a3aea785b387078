// SPDX-License-Identifier: MIT
// The capture tool's --video: every M-th frame of the run into a video file, at the pictures'
// size, with a progress line on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "kit/video/video_writer.h"
#include "platform/display.h"
#include "tools/capture/options.h"

namespace cascadium {

// The scale of the picture each video frame holds (kit/video/video_picture.h): 0, the plain
// screen with no --scale, as --png writes it (an MP4's colours are halved in resolution, so it
// is enlarged twice unless told otherwise); K, the 4:3 display shape at --scale K.
int VideoScale(const CaptureOptions& options);

class VideoOutput {
 public:
  // `progress`: where the progress line goes (a terminal), or nullptr for none.
  VideoOutput(const CaptureOptions& options, int64_t totalFrames, std::ostream* progress);
  bool Open(std::FILE* file, std::string& error);
  // Frame `frame` of the run, taken when it is an M-th one or the one in which esc was read.
  bool Present(const Display& display, int64_t frame, bool escRead, std::string& error);
  bool Finish(std::string& error);
  int64_t FramesWritten() const { return writer_.FramesWritten(); }
  // Clears the progress line, so that what follows is a line of its own.
  void EndProgress();

 private:
  void ShowProgress(int64_t frame, bool last);

  const CaptureOptions& options_;
  int64_t totalFrames_;
  std::ostream* progress_;
  int scale_;
  VideoWriter writer_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point shown_;
  bool progressShown_ = false;
};

}  // namespace cascadium
