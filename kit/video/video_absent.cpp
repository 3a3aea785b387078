// SPDX-License-Identifier: MIT
// A build without FFmpeg's libraries: the capture tool refuses --video before a run starts, so
// nothing here is reached from its command line; any other caller is told why.
#include "kit/video/video_writer.h"

namespace cascadium {
namespace {

constexpr const char* kNoVideo = "this build writes no video (it has no FFmpeg libraries)";

}  // namespace

struct VideoWriter::State {};

VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::Open(std::FILE*, const VideoSettings&, std::string& error) {
  error = kNoVideo;
  return false;
}

bool VideoWriter::AddFrame(const RgbImage&, std::string& error) {
  error = kNoVideo;
  return false;
}

bool VideoWriter::AddScreen(std::span<const uint8_t, kScreenBytes>, const std::array<Rgb, 256>&,
                            int, std::string& error) {
  error = kNoVideo;
  return false;
}

bool VideoWriter::Finish(std::string& error) {
  error = kNoVideo;
  return false;
}

int64_t VideoWriter::FramesWritten() const { return 0; }

}  // namespace cascadium
