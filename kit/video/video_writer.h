// SPDX-License-Identifier: MIT
// Video files of a run, frame by frame, through FFmpeg's libraries: FFV1 in Matroska (lossless
// RGB), VP9 in WebM (lossless RGB, or lossy 4:2:0 at a given quality) and H.264 in MP4 (4:2:0,
// for players and upload sites). The format is the file name's extension. Frames are the
// pictures kit/still/still.h makes, so a lossless video's frames are its PNGs' pixels.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kit/still/still.h"

namespace cascadium {

enum class VideoFormat { kFfv1Matroska, kVp9WebM, kH264Mp4 };

// The format a file name's extension asks for; nullopt for any other name.
std::optional<VideoFormat> VideoFormatFor(std::string_view path);
// The extensions, as a refusal names them: ".mkv, .webm or .mp4".
inline constexpr const char* kVideoExtensions = ".mkv, .webm or .mp4";
// The name of the encoder FFmpeg must have for the format: "ffv1", "libvpx-vp9", "libx264".
const char* VideoEncoderName(VideoFormat format);

// No quality given: lossless where the format is, and H.264's own default otherwise.
inline constexpr int kDefaultVideoQuality = -1;

struct VideoSettings {
  VideoFormat format = VideoFormat::kFfv1Matroska;
  int width = 0;   // even, for the 4:2:0 formats
  int height = 0;
  int framesPerSecond = 70;
  // The encoder's constant rate factor (lower is better): VP9 0 to 63, H.264 0 to 51; FFV1 is
  // lossless only. kDefaultVideoQuality for the format's default.
  int quality = kDefaultVideoQuality;
  // The shape of one pixel on the display, width over height: 5/6 for the plain 320 x 200
  // screen, which a 4:3 display shows 1.2 times as tall as wide.
  int pixelAspectNumerator = 1;
  int pixelAspectDenominator = 1;
  // The encoder to look for; empty for VideoEncoderName(format).
  std::string encoder;
  // The file's name as messages quote it.
  std::string name;
};

// The highest quality value the format takes (0 where it takes none).
int MaxVideoQuality(VideoFormat format);

// Writes a video into an open file (a stream that can seek, as kit/output's files can), one
// frame at a time. Every failure gives false with `error` set to one line; out of memory is
// thrown as std::bad_alloc. The file holds a whole video only after Finish succeeds. FFmpeg's
// libraries are loaded by Open, with the module that uses them (kit/video/video_plugin.h).
class VideoWriter {
 public:
  VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;
  ~VideoWriter();

  // Finds the encoder, opens it and writes the file's header.
  bool Open(std::FILE* file, const VideoSettings& settings, std::string& error);
  // One frame, of the size Open was given. The frame may still be being coded on another
  // thread when this returns (FFV1 codes several at once); a failure of an earlier frame can
  // be what a later call reports.
  bool AddFrame(const RgbImage& image, std::string& error);
  // One frame made from the screen's indices and palette at `scale`, as the PNG is made
  // (kit/video/video_picture.h), on the encoder's thread: the picture is made alongside the
  // frames still being coded.
  bool AddScreen(std::span<const uint8_t, kScreenBytes> pixels,
                 const std::array<Rgb, 256>& palette, int scale, std::string& error);
  // Drains the encoder and writes the file's index and trailer.
  bool Finish(std::string& error);
  int64_t FramesWritten() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace cascadium
