// SPDX-License-Identifier: MIT
// The video writer's FFmpeg half, a module of its own (cascadium-video.so) that the capture
// tool loads only when a run writes a video, so that every other run starts without FFmpeg's
// libraries and their codecs (some 130 shared objects, 150 MB of address space). The module
// gives one table of functions; the writer (kit/video/video_writer.h) calls through it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "kit/video/video_writer.h"

namespace cascadium {

// The module's file name, looked for beside the program and in its installed folder (<libdir>/cascadium).
inline constexpr const char* kVideoPluginFile = "cascadium-video.so";
// The table's layout; a module of another layout is refused.
inline constexpr int kVideoPluginVersion = 1;

struct VideoPlugin {
  int version;
  const char* build;  // the project's version the module was built as
  void* (*create)();  // a writer, or nullptr without memory
  void (*destroy)(void* writer);
  bool (*open)(void* writer, std::FILE* file, const VideoSettings& settings, std::string& error);
  bool (*addFrame)(void* writer, const RgbImage& image, std::string& error);
  bool (*addScreen)(void* writer, std::span<const uint8_t, kScreenBytes> pixels,
                    const std::array<Rgb, 256>& palette, int scale, std::string& error);
  bool (*finish)(void* writer, std::string& error);
  int64_t (*framesWritten)(const void* writer);
};

}  // namespace cascadium

// The module's one entry point.
extern "C" const cascadium::VideoPlugin* cascadium_video_plugin();
inline constexpr const char* kVideoPluginEntry = "cascadium_video_plugin";
