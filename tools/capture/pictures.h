// SPDX-License-Identifier: MIT
// Animated GIFs of a run, in the palette's colours (the stills are kit/still/still.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "kit/still/still.h"

namespace cascadium {

// An animated GIF at K times the display's 4:3 shape, 320K x 240K (each source pixel K columns
// wide and its row shown 1.2K times, by nearest rows: a GIF holds palette indices, which do
// not blend), written frame by frame as the run goes, each frame with its own palette and
// display time. Out of memory is thrown as std::bad_alloc.
class GifRecorder {
 public:
  GifRecorder() = default;
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;
  ~GifRecorder();
  // On failure `error` says why the file could not be written ("File too large"), without
  // naming it; Open's also when the encoder could not start.
  bool Open(int fileDescriptor, int scale, std::string& error);
  bool AddFrame(const Display& display, int hundredths, std::string& error);
  bool Close(std::string& error);

 private:
  // Unused in a build without giflib.
  [[maybe_unused]] void* gif_ = nullptr;  // the library's GifFileType
  [[maybe_unused]] int scale_ = 1;
  // The encoder writes through the recorder, which keeps the system's reason for a failed
  // write (giflib's own words for it are "disk full?" whatever it was).
  std::FILE* file_ = nullptr;
  int writeError_ = 0;
  friend struct GifOutput;
  std::vector<uint8_t> line_;
};

}  // namespace cascadium
