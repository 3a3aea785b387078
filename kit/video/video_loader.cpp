// SPDX-License-Identifier: MIT
// The video writer as the capture tool links it: Open loads the FFmpeg module and the rest
// calls through its table. The module is looked for beside the program (a build's folder) and
// then where an installation puts it, relative to the program's own folder.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "kit/cli/message.h"
#include "kit/video/video_plugin.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// The folders the module may be in, the first that has it winning.
std::vector<fs::path> ModuleFolders() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {CASCADIUM_VIDEO_PLUGIN_INSTALLED};
  const fs::path folder = program.parent_path();
  return {folder, (folder / CASCADIUM_VIDEO_PLUGIN_RELATIVE).lexically_normal()};
}

}  // namespace

struct VideoWriter::State {
  const VideoPlugin* plugin = nullptr;
  void* writer = nullptr;

  ~State() {
    // The module stays loaded: FFmpeg's libraries are not made to be unloaded mid-process.
    if (plugin != nullptr && writer != nullptr) plugin->destroy(writer);
  }

  // Loads the module; false with `error` set where it cannot be had.
  bool Load(const std::string& name, std::string& error) {
    std::vector<fs::path> folders = ModuleFolders();
    fs::path module;
    for (const fs::path& folder : folders) {
      std::error_code missing;
      if (fs::exists(folder / kVideoPluginFile, missing)) {
        module = folder / kVideoPluginFile;
        break;
      }
    }
    if (module.empty()) {
      error = Printable(name) + ": no video writer (" + kVideoPluginFile + ") in " +
              Printable(folders.back().string());
      return false;
    }
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      error = Printable(name) + ": cannot load the video writer: " +
              Printable(why != nullptr ? why : module.string());
      return false;
    }
    auto entry = reinterpret_cast<const VideoPlugin* (*)()>(dlsym(handle, kVideoPluginEntry));
    const VideoPlugin* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->version != kVideoPluginVersion ||
        std::strcmp(table->build, CASCADIUM_VIDEO_BUILD) != 0) {
      error = Printable(name) + ": the video writer " + Printable(module.string()) +
              " is of another build of cascadium";
      return false;
    }
    writer = table->create();
    if (writer == nullptr) throw std::bad_alloc();
    plugin = table;
    return true;
  }

  bool NotOpen(std::string& error) const {
    if (plugin != nullptr) return false;
    error = "the video writer was not opened";
    return true;
  }
};

VideoWriter::VideoWriter() : state_(std::make_unique<State>()) {}
VideoWriter::~VideoWriter() = default;

bool VideoWriter::Open(std::FILE* file, const VideoSettings& settings, std::string& error) {
  if (state_->plugin == nullptr && !state_->Load(settings.name, error)) return false;
  return state_->plugin->open(state_->writer, file, settings, error);
}

bool VideoWriter::AddFrame(const RgbImage& image, std::string& error) {
  if (state_->NotOpen(error)) return false;
  return state_->plugin->addFrame(state_->writer, image, error);
}

bool VideoWriter::AddScreen(std::span<const uint8_t, kScreenBytes> pixels,
                            const std::array<Rgb, 256>& palette, int scale, std::string& error) {
  if (state_->NotOpen(error)) return false;
  return state_->plugin->addScreen(state_->writer, pixels, palette, scale, error);
}

bool VideoWriter::Finish(std::string& error) {
  if (state_->NotOpen(error)) return false;
  return state_->plugin->finish(state_->writer, error);
}

int64_t VideoWriter::FramesWritten() const {
  return state_->plugin != nullptr ? state_->plugin->framesWritten(state_->writer) : 0;
}

}  // namespace cascadium
