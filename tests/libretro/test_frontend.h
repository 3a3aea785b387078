// SPDX-License-Identifier: MIT
// A small libretro frontend of our own: it loads the core with dlopen, answers its environment
// calls, and runs it frame by frame, keeping what the core gives back (the picture, the
// geometry, the options, the input descriptors, the keyboard callback).
#pragma once

#include <dlfcn.h>
#include <libretro.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace cascadium {

// Drives a libretro core in-process: the constructor maps the library, resolves its entry points
// into public function pointers and registers the static callbacks. Those callbacks carry no user
// pointer, so they reach the object through current_, which means one live instance at a time: a
// second would take over the callbacks, and destroying either clears the pointer. Start must come
// before Frames, since it runs init and load_game. While the core runs, Environment answers its
// queries from values and records what it announces, Video and AudioBatch store or count output,
// and InputState reads pad.
class TestFrontend {
 public:
  explicit TestFrontend(const char* corePath) {
    // RTLD_NOW makes an unresolved symbol fail here with a dlerror text, not in the middle of a
    // test at its first call.
    handle_ = dlopen(corePath, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    Bind(api_version, "retro_api_version");
    Bind(set_environment, "retro_set_environment");
    Bind(set_video_refresh, "retro_set_video_refresh");
    Bind(set_audio_sample, "retro_set_audio_sample");
    Bind(set_audio_sample_batch, "retro_set_audio_sample_batch");
    Bind(set_input_poll, "retro_set_input_poll");
    Bind(set_input_state, "retro_set_input_state");
    Bind(init, "retro_init");
    Bind(deinit, "retro_deinit");
    Bind(get_system_info, "retro_get_system_info");
    Bind(get_system_av_info, "retro_get_system_av_info");
    Bind(load_game, "retro_load_game");
    Bind(unload_game, "retro_unload_game");
    Bind(run, "retro_run");
    Bind(reset, "retro_reset");
    Bind(serialize_size, "retro_serialize_size");
    Bind(serialize, "retro_serialize");
    Bind(unserialize, "retro_unserialize");
    // Set before any callback is registered, because a core may issue environment calls from
    // inside retro_set_environment, and Environment dereferences this pointer.
    current_ = this;
    set_environment(&Environment);
    set_video_refresh(&Video);
    set_audio_sample(&AudioSample);
    set_audio_sample_batch(&AudioBatch);
    set_input_poll(&InputPoll);
    set_input_state(&InputState);
  }
  ~TestFrontend() {
    // Unload goes before deinit, and each runs only if its counterpart succeeded. current_ is
    // cleared last because the core may still call back during both.
    if (loaded_) unload_game();
    if (initialised_) deinit();
    current_ = nullptr;
    // The core stays mapped: a library is loaded once per process, as a frontend keeps it.
  }
  TestFrontend(const TestFrontend&) = delete;
  TestFrontend& operator=(const TestFrontend&) = delete;

  // retro_init, the options given, then retro_load_game with no content.
  bool Start(std::map<std::string, std::string> options = {}) {
    init();
    initialised_ = true;
    // Stored before load_game so the core can read them while loading. optionsChanged is not
    // raised, and other keys already in values stay.
    for (auto& [key, value] : options) values[key] = value;
    loaded_ = load_game(nullptr);
    return loaded_;
  }
  void SetOption(const std::string& key, const std::string& value) {
    values[key] = value;
    // Stays raised until the core asks GET_VARIABLE_UPDATE, so several changes between two queries
    // are reported as one.
    optionsChanged = true;
  }
  void Key(bool down, unsigned keycode, uint32_t character, uint16_t modifiers = 0) {
    // Keys are dropped until the core has registered a keyboard callback through Environment.
    if (keyboard != nullptr) keyboard(down, keycode, character, modifiers);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) run();
  }
  std::vector<uint8_t> Save() {
    std::vector<uint8_t> state(serialize_size());
    // A failed serialize gives an empty vector, which callers can tell from a real state.
    if (!serialize(state.data(), state.size())) state.clear();
    return state;
  }
  bool Load(const std::vector<uint8_t>& state) { return unserialize(state.data(), state.size()); }

  // What the core handed over.
  std::vector<uint32_t> picture;
  unsigned width = 0, height = 0;
  int pictures = 0;
  // When false, Video still counts the picture but leaves width, height and picture at the last
  // copied frame.
  bool keepPictures = true;
  bool videoEnabled = true;  // off: the frontend will show no picture (run-ahead, frame skip)  // off: pictures are counted, not copied (a benchmark's frontend)
  std::size_t audioFrames = 0;
  // Latched by AudioBatch and not cleared by this class; to check one stretch of frames, reset it
  // first.
  bool sound = false;  // a sample other than silence
  bool noGame = false;
  retro_pixel_format format = RETRO_PIXEL_FORMAT_0RGB1555;
  std::vector<retro_game_geometry> geometries;
  std::map<std::string, std::string> offered;  // option key -> "description; a|b|c"
  std::map<std::string, std::string> values;   // what GET_VARIABLE answers
  bool optionsChanged = false;
  std::vector<std::pair<unsigned, std::string>> descriptors;  // joypad id, description
  retro_keyboard_event_t keyboard = nullptr;
  uint16_t pad = 0;  // joypad buttons held, bit by id

  unsigned (*api_version)() = nullptr;
  void (*set_environment)(retro_environment_t) = nullptr;
  void (*set_video_refresh)(retro_video_refresh_t) = nullptr;
  void (*set_audio_sample)(retro_audio_sample_t) = nullptr;
  void (*set_audio_sample_batch)(retro_audio_sample_batch_t) = nullptr;
  void (*set_input_poll)(retro_input_poll_t) = nullptr;
  void (*set_input_state)(retro_input_state_t) = nullptr;
  void (*init)() = nullptr;
  void (*deinit)() = nullptr;
  void (*get_system_info)(retro_system_info*) = nullptr;
  void (*get_system_av_info)(retro_system_av_info*) = nullptr;
  bool (*load_game)(const retro_game_info*) = nullptr;
  void (*unload_game)() = nullptr;
  void (*run)() = nullptr;
  void (*reset)() = nullptr;
  size_t (*serialize_size)() = nullptr;
  bool (*serialize)(void*, size_t) = nullptr;
  bool (*unserialize)(const void*, size_t) = nullptr;

 private:
  // F is deduced from the member passed in, so the cast takes its signature from that declaration.
  // dlsym cannot check it: a wrong declaration would still bind.
  template <typename F>
  void Bind(F& function, const char* name) {
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) throw std::runtime_error(std::string("no ") + name);
    function = reinterpret_cast<F>(symbol);
  }

  static bool Environment(unsigned command, void* data) {
    TestFrontend& self = *current_;
    switch (command) {
      case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        self.noGame = *static_cast<const bool*>(data);
        return true;
      case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        self.format = *static_cast<const retro_pixel_format*>(data);
        return true;
      case RETRO_ENVIRONMENT_SET_GEOMETRY:
        self.geometries.push_back(*static_cast<const retro_game_geometry*>(data));
        return true;
      case RETRO_ENVIRONMENT_SET_VARIABLES:
        // The array ends at an entry with a null key. A key announced again replaces its earlier
        // text.
        for (auto* v = static_cast<const retro_variable*>(data); v->key != nullptr; ++v) {
          self.offered[v->key] = v->value;
        }
        return true;
      case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto* v = static_cast<retro_variable*>(data);
        auto found = self.values.find(v->key);
        // The core receives a pointer into the map's own string. Adding other keys leaves it
        // valid, but assigning this key again may not.
        v->value = found == self.values.end() ? nullptr : found->second.c_str();
        return found != self.values.end();
      }
      case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool*>(data) = self.optionsChanged;
        // Reading clears the flag, so one change is reported to the core once.
        self.optionsChanged = false;
        return true;
      case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        for (auto* d = static_cast<const retro_input_descriptor*>(data); d->description != nullptr;
             ++d) {
          if (d->device == RETRO_DEVICE_JOYPAD) self.descriptors.emplace_back(d->id, d->description);
        }
        return true;
      // A bit mask: bit 0 asks for video, bit 1 for audio. So 3 is both and 2 is sound without
      // picture.
      case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
        *static_cast<int*>(data) = self.videoEnabled ? 3 : 2;
        return true;
      case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        self.keyboard = static_cast<const retro_keyboard_callback*>(data)->callback;
        return true;
      default:
        return false;
    }
  }
  static void Video(const void* data, unsigned width, unsigned height, size_t pitch) {
    TestFrontend& self = *current_;
    ++self.pictures;
    // A null pointer is libretro's way of repeating the previous frame, so the stored picture is
    // kept while the count still rises.
    if (data == nullptr || !self.keepPictures) return;
    self.width = width;
    self.height = height;
    self.picture.resize(std::size_t{width} * height);
    for (unsigned y = 0; y < height; ++y) {
      // pitch is in bytes and may exceed the visible row, so rows are packed one by one. With
      // width 320 and pitch 1536, 1280 bytes are copied and 256 skipped, leaving pixel x, y at y *
      // width + x.
      std::memcpy(self.picture.data() + std::size_t{y} * width,
                  static_cast<const uint8_t*>(data) + y * pitch, width * sizeof(uint32_t));
    }
  }
  static void AudioSample(int16_t, int16_t) { ++current_->audioFrames; }
  static size_t AudioBatch(const int16_t* samples, size_t frames) {
    // Against zeros by memcmp, so the scan costs the benchmarks little.
    std::vector<int16_t>& zeros = current_->zeros_;
    // Two samples per frame: 512 frames need 1024 zeros. The buffer only grows, and resize fills
    // the new part with zeros.
    if (zeros.size() < frames * 2) zeros.resize(frames * 2);
    if (frames > 0 && std::memcmp(samples, zeros.data(), frames * 2 * sizeof(int16_t)) != 0) {
      current_->sound = true;
    }
    current_->audioFrames += frames;
    // Reports the whole batch as consumed, so the core has nothing to send again.
    return frames;
  }
  static void InputPoll() {}
  static int16_t InputState(unsigned port, unsigned device, unsigned, unsigned id) {
    // The id limit keeps the shift within pad's 16 bits.
    if (port != 0 || device != RETRO_DEVICE_JOYPAD || id >= 16) return 0;
    // With pad at 0x0110, ids 4 and 8 read 1 and the others 0.
    return (current_->pad >> id) & 1;
  }

  std::vector<int16_t> zeros_;  // silence to compare a batch against
  void* handle_ = nullptr;
  bool initialised_ = false;
  bool loaded_ = false;
  static inline TestFrontend* current_ = nullptr;
};

}  // namespace cascadium
