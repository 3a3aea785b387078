// Picture files: PNG stills and animated GIFs, through libpng and giflib.
#pragma once

#include <cstdio>
#include <string>

#include "tools/capture/pictures.h"

namespace cascadium {

// Writes a PNG; false with `error` set on failure.
bool WritePng(std::FILE* file, const RgbImage& image, std::string& error);

// An animated GIF of 320 x 240 frames (each source row shown 1.2 times, by nearest rows),
// written frame by frame as the run goes, each frame with its own palette and display time.
class GifRecorder {
 public:
  GifRecorder() = default;
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;
  ~GifRecorder();
  bool Open(int fileDescriptor, std::string& error);
  bool AddFrame(const Display& display, int hundredths, std::string& error);
  bool Close(std::string& error);

 private:
  void* gif_ = nullptr;  // the library's GifFileType
};

}  // namespace cascadium
