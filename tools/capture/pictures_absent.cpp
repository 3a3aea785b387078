// SPDX-License-Identifier: MIT
// A build without libpng and giflib (WebAssembly): the options refuse --png and --gif before a
// run starts, so nothing here is reached from the command line; any other caller is told why.
#include "tools/capture/pictures.h"
#include "kit/still/still.h"

namespace cascadium {
namespace {

constexpr const char* kNoPictures = "this build writes no pictures (it has no libpng or giflib)";

}  // namespace

bool WritePng(std::FILE*, const RgbImage&, std::string& error) {
  error = kNoPictures;
  return false;
}

GifRecorder::~GifRecorder() = default;

bool GifRecorder::Open(int, int, std::string& error) {
  error = kNoPictures;
  return false;
}

bool GifRecorder::AddFrame(const Display&, int, std::string& error) {
  error = kNoPictures;
  return false;
}

bool GifRecorder::Close(std::string& error) {
  error = kNoPictures;
  return false;
}

}  // namespace cascadium
