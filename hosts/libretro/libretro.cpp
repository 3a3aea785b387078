// SPDX-License-Identifier: MIT
// The libretro entry points. The API is a set of plain C functions with the frontend's
// callbacks handed in one by one, so the core and the callbacks live in the one instance below,
// created at retro_init and gone at retro_deinit; everything else is in retro_core.cpp.
#include <libretro.h>


#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hosts/libretro/retro_core.h"
#include "kit/clock/local_time.h"
#include "kit/present/text_picture.h"

namespace cascadium {
namespace {

constexpr unsigned kSampleRate = 44100;

// Each pointer stays null until the frontend hands it in, so calls through these fields are
// guarded by a null check.
struct Frontend {
  retro_environment_t environment = nullptr;
  retro_video_refresh_t video = nullptr;
  retro_audio_sample_t audioSample = nullptr;
  retro_audio_sample_batch_t audioBatch = nullptr;
  retro_input_poll_t inputPoll = nullptr;
  retro_input_state_t inputState = nullptr;
};

struct Instance {
  Frontend frontend;
  RetroCore core;
  // The options' texts as SET_VARIABLES takes them, kept while the frontend may read them.
  std::vector<std::string> optionTexts;
  // The entries point into optionTexts, so the two must be rebuilt together.
  std::vector<retro_variable> variables;
  std::vector<retro_input_descriptor> descriptors;
  // Stereo samples, two per audio frame. The buffer only grows, and new elements start at zero.
  std::vector<int16_t> silence;
  // The part of an audio frame left over from earlier calls, below one between calls.
  double samplesOwed = 0;
  // The picture size last announced to the frontend, compared after each frame to notice a change.
  int shownWidth = 0;
  int shownHeight = 0;
};

// The frontend's callbacks arrive before retro_init and the instance lives until retro_deinit;
// the API offers no handle to pass, so this is the one place that holds it.
Frontend gFrontend;
std::unique_ptr<Instance> gInstance;

// False means either no callback yet or a command the frontend refused, so callers need only one
// fallback for both.
bool Environment(unsigned command, void* data) {
  return gFrontend.environment != nullptr && gFrontend.environment(command, data);
}

// Each option becomes two neighbouring texts, its key and then "description; first|second|third",
// where the first value is the default.
void OfferOptions(Instance& instance) {
  instance.optionTexts.clear();
  instance.variables.clear();
  const std::vector<CoreOption> options = CoreOptions();
  instance.optionTexts.reserve(options.size() * 2);
  for (const CoreOption& option : options) {
    std::string text = option.description + "; ";
    for (std::size_t i = 0; i < option.values.size(); ++i) {
      text += (i == 0 ? "" : "|") + option.values[i];
    }
    instance.optionTexts.push_back(option.key);
    instance.optionTexts.push_back(std::move(text));
  }
  // Pointers are taken only once all the texts are in place: a push that reallocated the vector
  // could move short strings and leave earlier c_str() pointers dangling.
  for (std::size_t i = 0; i < instance.optionTexts.size(); i += 2) {
    instance.variables.push_back({instance.optionTexts[i].c_str(), instance.optionTexts[i + 1].c_str()});
  }
  // The pair of nulls ends the list, which is passed without a length.
  instance.variables.push_back({nullptr, nullptr});
  Environment(RETRO_ENVIRONMENT_SET_VARIABLES, instance.variables.data());
}

// Starts from the current settings, so an option the frontend has no answer for keeps its value.
CoreSettings ReadSettings(const CoreSettings& current) {
  CoreSettings settings = current;
  for (const CoreOption& option : CoreOptions()) {
    retro_variable variable{option.key.c_str(), nullptr};
    if (Environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) && variable.value != nullptr) {
      ApplyOption(settings, option.key, variable.value);
    }
  }
  return settings;
}

void DescribeInput(Instance& instance) {
  instance.descriptors.clear();
  for (const PadMapping& mapping : PadMappings()) {
    instance.descriptors.push_back({0, RETRO_DEVICE_JOYPAD, 0,
                                    static_cast<unsigned>(mapping.button),
                                    mapping.description.data()});
  }
  // The entry with a null description marks the end of the array.
  instance.descriptors.push_back({0, 0, 0, 0, nullptr});
  Environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, instance.descriptors.data());
}

// The frontend can call this at a moment when no instance exists, hence the first check. A key
// event that TypeRetroKey turns into nothing is dropped; the others wait in the host's pending
// list in order of arrival.
void RETRO_CALLCONV OnKey(bool down, unsigned keycode, uint32_t character, uint16_t modifiers) {
  if (!gInstance) return;
  if (auto key = TypeRetroKey({down, keycode, character, modifiers})) {
    gInstance->core.host.pending.push_back(*key);
  }
}

uint32_t LocalTimeOfDay() {
  return LocalTime().Now();
}

// Silence for one video frame: the frontend's audio keeps its pace with samples arriving.
void SendSilence(Instance& instance) {
  if (gFrontend.audioBatch == nullptr) return;
  // The quotient need not be whole, so the fraction is carried over. At 629.25 per video frame,
  // three calls send 629 and the fourth sends 630; plain truncation would slowly starve the audio.
  instance.samplesOwed += kSampleRate / kVgaRefreshHz;
  const auto frames = static_cast<std::size_t>(instance.samplesOwed);
  instance.samplesOwed -= static_cast<double>(frames);
  instance.silence.resize(std::max(instance.silence.size(), frames * 2));
  gFrontend.audioBatch(instance.silence.data(), frames);
}

}  // namespace
}  // namespace cascadium

using cascadium::gFrontend;
using cascadium::gInstance;

extern "C" {

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

// Calls the environment at once, without an instance, to say that the core starts without content;
// retro_load_game accordingly ignores its argument.
RETRO_API void retro_set_environment(retro_environment_t environment) {
  gFrontend.environment = environment;
  bool noGame = true;
  environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t video) { gFrontend.video = video; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t sample) { gFrontend.audioSample = sample; }
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t batch) {
  gFrontend.audioBatch = batch;
}
RETRO_API void retro_set_input_poll(retro_input_poll_t poll) { gFrontend.inputPoll = poll; }
RETRO_API void retro_set_input_state(retro_input_state_t state) { gFrontend.inputState = state; }

// Options are offered here so that they are known before retro_load_game reads them. The
// environment callback must already be set, or the offer goes nowhere.
RETRO_API void retro_init(void) {
  gInstance = std::make_unique<cascadium::Instance>();
  cascadium::OfferOptions(*gInstance);
}

// The callbacks in gFrontend survive this, so a later retro_init can use them again.
RETRO_API void retro_deinit(void) { gInstance.reset(); }

RETRO_API void retro_get_system_info(retro_system_info* info) {
  std::memset(info, 0, sizeof *info);
  info->library_name = "Cascadium";
  info->library_version = CASCADIUM_CORE_VERSION;
  info->valid_extensions = "";
  info->need_fullpath = false;
  info->block_extract = false;
}

// The base size is the one retro_load_game records as shown. The maximum is the text picture's,
// since a later SET_GEOMETRY cannot raise it. The rate and fps given here are the two numbers
// SendSilence divides.
RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
  std::memset(info, 0, sizeof *info);
  info->geometry.base_width = cascadium::kScreenWidth;
  info->geometry.base_height = cascadium::kScreenHeight;
  info->geometry.max_width = cascadium::kTextPictureWidth;
  info->geometry.max_height = cascadium::kTextPictureHeight;
  info->geometry.aspect_ratio = static_cast<float>(cascadium::kDisplayAspect);
  info->timing.fps = cascadium::kVgaRefreshHz;
  info->timing.sample_rate = cascadium::kSampleRate;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

// Restarts with the settings last applied, without reading the options again. A fixed clock wins
// over the core's time of day, though value_or evaluates both.
RETRO_API void retro_reset(void) {
  if (!gInstance) return;
  cascadium::RetroCore& core = gInstance->core;
  cascadium::StartCore(core, core.settings.fixedClock.value_or(cascadium::CoreTimeOfDay(core)));
}

RETRO_API bool retro_load_game(const retro_game_info*) {
  if (!gInstance) return false;
  retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
  // The core's picture has 32 bits per pixel, so a frontend that refuses this format cannot show
  // it and the load fails before anything starts.
  if (!cascadium::Environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) return false;
  cascadium::DescribeInput(*gInstance);
  retro_keyboard_callback keyboard{cascadium::OnKey};
  cascadium::Environment(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);
  cascadium::RetroCore& core = gInstance->core;
  // Must come before StartCore, whose start time depends on the fixedClock setting.
  core.settings = cascadium::ReadSettings(core.settings);
  gInstance->shownWidth = cascadium::kScreenWidth;
  gInstance->shownHeight = cascadium::kScreenHeight;
  return cascadium::StartCore(core, core.settings.fixedClock.value_or(cascadium::LocalTimeOfDay()));
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

// Only the demo goes; the instance keeps its settings and option texts for another load.
RETRO_API void retro_unload_game(void) {
  if (gInstance) gInstance->core.demo.reset();
}

RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }

// One video frame: changed options first, then input, the core's frame, a new geometry if needed,
// the picture and the sound.
RETRO_API void retro_run(void) {
  if (!gInstance) return;
  cascadium::Instance& instance = *gInstance;
  cascadium::RetroCore& core = instance.core;
  bool updated = false;
  if (cascadium::Environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) {
    cascadium::ChangeSettings(core, cascadium::ReadSettings(core.settings));
  }
  uint16_t pad = 0;
  // Polling refreshes the state that inputState reports, so it comes before the buttons are read.
  if (gFrontend.inputPoll != nullptr) gFrontend.inputPoll();
  if (gFrontend.inputState != nullptr) {
    for (const cascadium::PadMapping& mapping : cascadium::PadMappings()) {
      const auto id = static_cast<unsigned>(mapping.button);
      if (gFrontend.inputState(0, RETRO_DEVICE_JOYPAD, 0, id) != 0) {
        // The shift binds tighter than the or, so each held button sets the bit of its id: ids 4
        // and 8 give 16 + 256 = 272.
        pad = static_cast<uint16_t>(pad | 1u << id);
      }
    }
  }
  // A frame the frontend will not show (run ahead, or skipped while fast-forwarding) is run but
  // not drawn. Bit 0 of the answer is video.
  int enabled = 1;
  if (!cascadium::Environment(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &enabled)) enabled = 1;
  cascadium::RunCoreFrame(core, pad, (enabled & 1) != 0);
  // The new size is announced before the picture that has it, and only when it changes.
  if (core.pictureWidth != instance.shownWidth || core.pictureHeight != instance.shownHeight) {
    retro_game_geometry geometry{static_cast<unsigned>(core.pictureWidth),
                                 static_cast<unsigned>(core.pictureHeight),
                                 static_cast<unsigned>(cascadium::kTextPictureWidth),
                                 static_cast<unsigned>(cascadium::kTextPictureHeight),
                                 static_cast<float>(cascadium::kDisplayAspect)};
    cascadium::Environment(RETRO_ENVIRONMENT_SET_GEOMETRY, &geometry);
    instance.shownWidth = core.pictureWidth;
    instance.shownHeight = core.pictureHeight;
  }
  if (gFrontend.video != nullptr && !core.picture.empty()) {
    // The last argument is the row length in bytes, so a row of 320 pixels gives 1280.
    gFrontend.video(core.picture.data(), static_cast<unsigned>(core.pictureWidth),
                    static_cast<unsigned>(core.pictureHeight),
                    static_cast<size_t>(core.pictureWidth) * sizeof(uint32_t));
  }
  // Sent for undrawn frames too, so the sample count follows the frames run.
  cascadium::SendSilence(instance);
}

RETRO_API size_t retro_serialize_size(void) { return cascadium::CoreStateSize(); }

// Without an instance the answer is false. Only the core is saved, so the shown size and the owed
// samples stay outside the state.
RETRO_API bool retro_serialize(void* data, size_t size) {
  return gInstance && cascadium::SaveCoreState(
                          gInstance->core, {static_cast<uint8_t*>(data), size});
}

// If the loaded state leads to a picture of another size, the comparison in the next retro_run
// announces it.
RETRO_API bool retro_unserialize(const void* data, size_t size) {
  return gInstance && cascadium::LoadCoreState(
                          gInstance->core, {static_cast<const uint8_t*>(data), size});
}

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

// Null here and size 0 below tell the frontend that no memory region is exposed.
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }

}  // extern "C"
