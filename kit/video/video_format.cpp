// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cctype>
#include <string>

#include "kit/video/video_writer.h"

namespace cascadium {

// Picks a video format from a path's extension, ignoring case, and gives each format its encoder
// name and highest quality number. The last dot counts only after the last slash, so
// "out.mkv/clip" has no extension and yields nullopt.
std::optional<VideoFormat> VideoFormatFor(std::string_view path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return std::nullopt;
  }
  std::string extension(path.substr(dot));
  // tolower is undefined for negative values other than EOF, so bytes above 127 must pass as
  // unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".mkv") return VideoFormat::kFfv1Matroska;
  if (extension == ".webm") return VideoFormat::kVp9WebM;
  if (extension == ".mp4") return VideoFormat::kH264Mp4;
  return std::nullopt;
}

const char* VideoEncoderName(VideoFormat format) {
  switch (format) {
    case VideoFormat::kFfv1Matroska: return "ffv1";
    case VideoFormat::kVp9WebM: return "libvpx-vp9";
    case VideoFormat::kH264Mp4: return "libx264";
  }
  return "";
}

int MaxVideoQuality(VideoFormat format) {
  switch (format) {
    // FFV1 is lossless, so zero is its only setting.
    case VideoFormat::kFfv1Matroska: return 0;
    case VideoFormat::kVp9WebM: return 63;
    case VideoFormat::kH264Mp4: return 51;
  }
  return 0;
}

}  // namespace cascadium
