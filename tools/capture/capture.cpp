// SPDX-License-Identifier: MIT
#include "tools/capture/capture.h"

#include <fcntl.h>
#include <signal.h>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <ostream>
#include <vector>

#include "kit/replay/recorded_clock.h"
#include "kit/replay/recorded_run.h"
#include "kit/replay/replay_stream.h"
#include "kit/replay/replaying_host.h"
#include "platform/real_mode/interpreter.h"
#include "shell/demo.h"
#include "shell/run_demo.h"
#include "kit/script/dumps.h"
#include "kit/state/run_state.h"
#include "kit/output/output_file.h"
#include "kit/output/output_room.h"
#include "kit/output/system_files.h"
#include "tools/capture/pictures.h"
#include "tools/capture/video_output.h"
#include "kit/cli/command_line.h"
#include "kit/cli/message.h"
#include "kit/cli/signals.h"
#include "kit/digest/sha256.h"

namespace cascadium {
namespace {

constexpr int kOptionsError = 2;
constexpr int kRunError = 1;
constexpr int kStoppedBySignal = 128;

// One file per output option, in the order of kOutputOptions.
struct Outputs {
  std::array<OutputFile, kOutputOptions.size()> files;
  OutputFile& For(std::string CaptureOptions::*path) {
    size_t i = 0;
    while (kOutputOptions[i].path != path) ++i;
    return files[i];
  }
};

// A dump as a file holds it, or as its digest line names it: the option's name without --dump-.
struct Dump {
  std::string_view name;
  std::string CaptureOptions::*path;
  std::vector<uint8_t> bytes;
};

// Scripted keys that never reached the demo, each said in one line: the run goes on, but a
// script that silently loses a key sends its author looking for a fault elsewhere.
//
// A queue that goes into a saved state loses none of its keys; one restored from a state may
// still hold keys of the run that saved it, older than any this run typed.
void WarnOfLostKeys(const VirtualHost& host, const KeyQueue& queue, int64_t lastFrame,
                    bool queueSaved, std::ostream& errors) {
  auto warn = [&](const ScriptedKey& key, const std::string& why) {
    errors << "cascadium-capture: warning: key '" << ScriptKeyName(key.key) << "' for frame "
           << key.frame << ' ' << why << '\n';
  };
  for (const ScriptedKey& key : host.DroppedKeys()) {
    // Appended, not inserted before the number: g++ 12 at -O3 sees a false overlap in that.
    warn(key, std::string("dropped: ") + std::to_string(KeyQueue::kCapacity) +
                  " keys were already waiting in the type-ahead queue");
  }
  // The keys still waiting are the last ones the queue took.
  const std::vector<ScriptedKey>& taken = host.TakenKeys();
  const size_t waiting = static_cast<size_t>(queue.count);
  for (size_t i = taken.size() - std::min(waiting, taken.size()); i < taken.size() && !queueSaved;
       ++i) {
    warn(taken[i], "never read: the run ended after frame " + std::to_string(lastFrame) +
                       " with it still waiting");
  }
  for (size_t i = 0; i + taken.size() < waiting && !queueSaved; ++i) {
    const KeyText& key = queue.keys[(static_cast<size_t>(queue.head) + i) % KeyQueue::kCapacity];
    errors << "cascadium-capture: warning: key '" << ScriptKeyName(key)
           << "' from the loaded state never read: the run ended after frame " << lastFrame
           << " with it still waiting\n";
  }
  for (const ScriptedKey& key : host.KeysNotTyped()) {
    warn(key, "never reached: the run ended after frame " + std::to_string(lastFrame));
  }
}

// Ctrl+C, a hang-up or a request to end while the case runs would leave the temporary files
// beside the outputs. Those signals wait while the tool works; the run looks for one between
// frames, and stops with its files removed. A signal the caller ignores stays ignored.
#ifndef _WIN32
class StopRequests {
 public:
  StopRequests() {
    sigemptyset(&set_);
    for (int signal : kEndSignals) sigaddset(&set_, signal);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~StopRequests() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // Takes the signal waiting, if there is one; 0 otherwise.
  int Take() {
    const timespec now{};
    int signal = sigtimedwait(&set_, nullptr, &now);
    return signal > 0 ? signal : 0;
  }

 private:
  sigset_t set_;
  sigset_t previous_;
};
#else
// Windows has no signal sets to hold signals back with: Ctrl+C and Ctrl+Break (SIGINT, SIGBREAK)
// and SIGTERM raise a flag instead, which the run looks at in the same places.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void RaiseStop(int signal) { stopSignal = signal; }

class StopRequests {
 public:
  StopRequests() {
    for (size_t i = 0; i < kSignals.size(); ++i) {
      previous_[i] = std::signal(kSignals[i], RaiseStop);
      if (previous_[i] == SIG_IGN) std::signal(kSignals[i], SIG_IGN);
    }
  }
  ~StopRequests() {
    for (size_t i = 0; i < kSignals.size(); ++i) std::signal(kSignals[i], previous_[i]);
  }
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // Takes the signal waiting, if there is one; 0 otherwise.
  int Take() {
    const int signal = stopSignal;
    stopSignal = 0;
    return signal;
  }

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGBREAK};
  std::array<void (*)(int), 3> previous_{};
};
#endif

constexpr int64_t kFramesBetweenLooks = 64;

// The least a GIF picture takes (its graphic control block, image header and palette) and the
// least a recording's check line does ("check 1000 flow 1a2b3c4d particles 5e6f7a8b").
constexpr uint64_t kLeastGifPictureBytes = 8 + 10 + 768;
constexpr uint64_t kLeastCheckLineBytes = 44;

// The signals StopRequests takes, by their usual names (glibc's sigabbrev_np is not everywhere).
const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
#ifdef _WIN32
    case SIGBREAK: return "SIGBREAK";
#else
    case SIGHUP: return "SIGHUP";
#endif
    default: return "a signal";
  }
}

int Stopped(std::ostream& errors, int signal, int64_t frame) {
  errors << "cascadium-capture: stopped by " << SignalName(signal) << " in frame " << frame
         << "; no file written\n";
  return kStoppedBySignal + signal;
}

// How long each GIF picture stays up: the time until frame + every, in hundredths.
using GifDelay = std::function<int(int64_t frame, int64_t every)>;

// The run's own host (the script or the replay) with what the tool adds to it: every M-th
// picture into the GIF, and a look for a request to stop before every 64th frame.
class CaptureHost final : public Host {
 public:
  CaptureHost(Host& inner, StopRequests& stopRequests, const CaptureOptions& options,
              GifRecorder* gif, GifDelay gifDelay, VideoOutput* video)
      : inner_(inner),
        stopRequests_(stopRequests),
        options_(options),
        gif_(gif),
        gifDelay_(std::move(gifDelay)),
        video_(video) {}

  uint32_t ReadTimeOfDay() override { return inner_.ReadTimeOfDay(); }
  void CollectKeys(KeyQueue& queue) override { inner_.CollectKeys(queue); }

  void PresentFrame(const FrameView& frame) override {
    inner_.PresentFrame(frame);
    frame_ = frame.frame;
    if (video_ != nullptr && error_.empty() &&
        !video_->Present(frame.display, frame_, frame.escRead, error_)) {
      writeFailed_ = true;
    }
    if (gif_ == nullptr || frame_ == 0 || !error_.empty()) return;
    if (frame_ % options_.gifEvery != 0 && !frame.escRead) return;
    gif_->AddFrame(frame.display, gifDelay_(frame_, options_.gifEvery), error_);
  }

  HostRequest Request() override {
    const HostRequest inner = inner_.Request();
    if (!error_.empty()) return HostRequest::kStop;
    if (inner != HostRequest::kGoOn) return inner;
    if ((frame_ + 1) % kFramesBetweenLooks == 0) {
      stoppedBy_ = stopRequests_.Take();
      if (stoppedBy_ != 0) return HostRequest::kStop;
    }
    return HostRequest::kGoOn;
  }

  // A GIF or video frame that could not be written; empty otherwise.
  const std::string& Error() const { return error_; }
  // Whether that was the video (its file full, past its size limit, or its encoder failing).
  bool WriteFailed() const { return writeFailed_; }
  // The signal that stopped the run before frame StoppedBefore(), or 0.
  int StoppedBy() const { return stoppedBy_; }
  int64_t StoppedBefore() const { return frame_ + 1; }

 private:
  Host& inner_;
  StopRequests& stopRequests_;
  const CaptureOptions& options_;
  GifRecorder* gif_;
  GifDelay gifDelay_;
  VideoOutput* video_;
  std::string error_;
  bool writeFailed_ = false;
  int stoppedBy_ = 0;
  int64_t frame_ = 0;
};

// The longest a GIF picture can stay up, in hundredths (its field has 16 bits).
constexpr uint64_t kLongestGifDelay = 65535;

// A scripted run's pictures each stay up for the virtual time to the next, or as long as a GIF
// holds.
GifDelay ScriptedGifDelay(uint64_t frameTimeNanos) {
  return [frameTimeNanos](int64_t frame, int64_t every) {
    const int64_t next = every > kNoFrameLimit - frame ? kNoFrameLimit : frame + every;
    return static_cast<int>(
        std::min(kLongestGifDelay, HundredthsBetween(ElapsedHundredths(next, frameTimeNanos),
                                                     ElapsedHundredths(frame, frameTimeNanos))));
  };
}

// A replayed run's pictures stay up as long as the recording says the frames to the next one
// took, frame by frame, as a page plays it (a step of the clock takes no time), or as long as a
// GIF holds; the last picture, with no next one, as long as the one before it. The frames are
// asked in order, so the clock is read forward once.
GifDelay RecordedGifDelay(ReplayStream& replay) {
  return [clock = std::shared_ptr<ReplayStream::Clock>(replay.NewClock()),
          last = replay.End().frames, asked = int64_t{-1}, reading = uint32_t{0},
          previous = 0](int64_t frame, int64_t every) mutable {
    const int64_t next = every > last - frame ? last : frame + every;
    if (next <= frame) return previous;
    if (asked < frame) {
      asked = frame;
      reading = clock->AtFrame(frame);
    }
    uint64_t took = 0;
    for (; asked < next; ++asked) {
      const uint32_t before = reading;
      reading = clock->AtFrame(asked + 1);
      took += RecordedFrameTime(before, reading);
    }
    previous = static_cast<int>(std::min(took, kLongestGifDelay));
    return previous;
  };
}

// A file read whole; false with the line for the user in `error`.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | PrivateOpenFlags());
  int failure = fd < 0 ? errno : 0;
  while (failure == 0) {
    char piece[65536];
    ssize_t got = read(fd, piece, sizeof piece);
    if (got == 0) break;
    if (got < 0 && errno != EINTR) failure = errno;
    if (got > 0) text.append(piece, static_cast<size_t>(got));
  }
  if (fd >= 0) close(fd);
  if (failure != 0) {
    error = "cannot read " + Printable(path) + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

int StoppedReading(std::ostream& errors, int signal, const std::string& path) {
  errors << "cascadium-capture: stopped by " << SignalName(signal) << " while reading "
         << Printable(path) << "; no file written\n";
  return kStoppedBySignal + signal;
}

// The state file, read and checked whole; false with the line for the user in `error`. A key
// script can only go on from there: a key for a frame already run would be typed at once.
bool LoadState(const CaptureOptions& options, RunSnapshot& state, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(options.loadState, bytes, error)) return false;
  const std::string refusal = ReadRunState(
      {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
      options.editionNamed ? options.edition : nullptr, state);
  if (!refusal.empty()) {
    error = Printable(options.loadState) + ": " + refusal;
    return false;
  }
  for (const ScriptedKey& key : options.keys) {
    if (key.frame <= state.run.frameCount) {
      error = "--keys: frame " + std::to_string(key.frame) + " is not after frame " +
              std::to_string(state.run.frameCount) + ", where " + Printable(options.loadState) +
              " was saved";
      return false;
    }
  }
  return true;
}

// Runs `frames` more frames of a demo that is already going; the run ends as the last one's
// request, or Esc, or the host ends it.
RunEnd ContinueDemo(Demo& demo, int64_t frames) {
  RunEnd end = RunEnd::kRunning;
  for (int64_t i = 0; i < frames && end == RunEnd::kRunning; ++i) end = StepDemo(demo);
  return end == RunEnd::kRunning ? RunEnd::kStop : end;
}

}  // namespace

int RunCapture(const CaptureOptions& options, std::ostream& errors) {
  StopRequests stopRequests;
  std::string error;
  // The replay is read through and checked before anything is written, in the room of a few
  // lines whatever its length, and read again as the run goes.
  std::unique_ptr<ReplayStream> replay;
  if (!options.replay.empty()) {
    ReplayStream::Opening opening =
        ReplayStream::Open(options.replay, [&stopRequests] { return stopRequests.Take(); });
    if (opening.stoppedBy != 0) return StoppedReading(errors, opening.stoppedBy, options.replay);
    if (!opening.stream) {
      errors << "cascadium-capture: " << opening.error << '\n';
      return kOptionsError;
    }
    replay = std::move(opening.stream);
  }
  // An output that surely cannot fit is refused before the run rather than after it. Each GIF
  // picture carries at least its palette and its headers; each check of a recording a line.
  const int64_t frames = options.replay.empty() ? options.frames : replay->End().frames;
  if (!options.gif.empty()) {
    error = RoomForOutput("--gif", options.gif,
                          SaturatedProduct(static_cast<uint64_t>(frames / options.gifEvery),
                                           kLeastGifPictureBytes));
  }
  if (error.empty() && !options.record.empty()) {
    error = RoomForOutput("--record", options.record,
                          SaturatedProduct(static_cast<uint64_t>(frames / kFramesPerCheck),
                                           kLeastCheckLineBytes));
  }
  if (!error.empty()) {
    errors << "cascadium-capture: " << error << '\n';
    return kOptionsError;
  }
  // A replay or a saved state names its edition only in the file.
  if (options.kernel == KernelKind::kMachineCode && !options.replay.empty()) {
    if (std::string why = MachineCodeKernelRefusal(*replay->Edition()); !why.empty()) {
      errors << "cascadium-capture: " << UsageErrorLine("cascadium-capture", why) << '\n';
      return kOptionsError;
    }
  }
  std::unique_ptr<RunSnapshot> state;
  if (!options.loadState.empty()) {
    state = std::make_unique<RunSnapshot>();
    if (!LoadState(options, *state, error)) {
      errors << "cascadium-capture: " << error << '\n';
      return kOptionsError;
    }
    if (options.kernel == KernelKind::kMachineCode) {
      if (std::string why = MachineCodeKernelRefusal(*state->edition); !why.empty()) {
        errors << "cascadium-capture: " << UsageErrorLine("cascadium-capture", why) << '\n';
        return kOptionsError;
      }
    }
  }
  // Every output is opened before the run, so an unwritable path fails at once and nothing
  // appears under a requested name until the run has finished and each file is whole.
  Outputs outputs;
  for (size_t i = 0; i < kOutputOptions.size(); ++i) {
    const std::string& path = options.*kOutputOptions[i].path;
    if (!path.empty() && !outputs.files[i].Open(path, error)) {
      errors << "cascadium-capture: " << error << '\n';
      return kOptionsError;
    }
  }
  OutputFile& pngFile = outputs.For(&CaptureOptions::png);
  OutputFile& pngTextFile = outputs.For(&CaptureOptions::pngText);
  OutputFile& gifFile = outputs.For(&CaptureOptions::gif);

  OutputFile& recordFile = outputs.For(&CaptureOptions::record);
  OutputFile& stateFile = outputs.For(&CaptureOptions::saveState);

  std::optional<VirtualHost> script;
  std::optional<ReplayingHost> replaying;
  Host* runHost = nullptr;
  // A run that goes on from a state counts its own frames: the clock stands where it stood.
  const uint64_t frameTimeNanos = state ? state->clock.frameTimeNanos : options.frameTimeNanos;
  if (state) {
    runHost = &script.emplace(state->clock.startHundredths, frameTimeNanos, options.keys,
                              kNoFrameLimit);
  } else if (options.replay.empty()) {
    runHost = &script.emplace(options.clockHundredths, options.frameTimeNanos, options.keys,
                              options.frames);
  } else {
    runHost = &replaying.emplace(*replay);
  }
  const EditionProfile& edition = state                    ? *state->edition
                                  : options.replay.empty() ? *options.edition
                                                           : *replay->Edition();
  FileRecording recording(*runHost, recordFile, edition);
  runHost = &recording.RunHost();
  GifRecorder gif;
  if (gifFile.IsOpen() &&
      !gif.Open(dup(fileno(gifFile.Stream())), std::max(options.scale, 1), error)) {
    errors << "cascadium-capture: " << error << '\n';
    return kOptionsError;
  }
  // The video's encoder is found and its header written before the run, so that a system
  // without the encoder is told at once.
  OutputFile& videoFile = outputs.For(&CaptureOptions::video);
  VideoOutput video(options, frames, isatty(STDERR_FILENO) ? &errors : nullptr);
  if (videoFile.IsOpen() && !video.Open(videoFile.Stream(), error)) {
    errors << "cascadium-capture: " << error << '\n';
    return kOptionsError;
  }
  CaptureHost host(*runHost, stopRequests, options, gifFile.IsOpen() ? &gif : nullptr,
                   options.replay.empty() ? ScriptedGifDelay(frameTimeNanos)
                                          : RecordedGifDelay(*replay),
                   videoFile.IsOpen() ? &video : nullptr);
  std::unique_ptr<Demo> demo = CreateDemo(edition, host);
  if (!demo) {
    errors << "cascadium-capture: Out of memory\n";
    return kRunError;
  }
  std::unique_ptr<MachineCodeRunner> interpreter;
  if (options.kernel == KernelKind::kMachineCode) {
    interpreter = std::make_unique<RealModeInterpreter>();
    demo->platform.machineCode = interpreter.get();
  }

  RunEnd end = RunEnd::kRunning;
  try {
    if (state) {
      // Started up the usual way for its edition, then the state that varies overwritten.
      StartUp(*demo);
      if (error = RestoreRunSnapshot(*state, *demo); !error.empty()) {
        errors << "cascadium-capture: " << error << '\n';
        return kOptionsError;
      }
      script->BeginFrame(state->clock.frame);
      end = ContinueDemo(*demo, options.frames);
    } else if (options.replay.empty() && options.frames == 0) {
      StartDemo(*demo);
      end = RunEnd::kStop;
    } else {
      end = RunDemo(*demo);
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    errors << "cascadium-capture: " << e.what() << '\n';
    return kRunError;
  }
  video.EndProgress();
  if (host.StoppedBy() != 0) return Stopped(errors, host.StoppedBy(), host.StoppedBefore());
  if (replaying && !replaying->Divergence().empty()) {
    errors << "cascadium-capture: replay diverges at frame " << replaying->DivergenceFrame()
           << ": " << replaying->Divergence() << '\n';
    return kRunError;
  }
  if (!host.Error().empty()) {
    if (host.WriteFailed()) {
      errors << "cascadium-capture: " << host.Error() << '\n';
      return kRunError;
    }
    errors << "cascadium-capture: cannot write " << Printable(options.gif) << ": " << host.Error()
           << '\n';
    return kOptionsError;
  }
  if (videoFile.IsOpen() && video.FramesWritten() == 0) {
    errors << "cascadium-capture: --video: the run gives it no frame (" << demo->run.frameCount
           << " frames, --video-every " << options.videoEvery << ")\n";
    return kOptionsError;
  }
  const bool endedByEsc = end == RunEnd::kEsc;
  // A replayed run that its host ended (a window closed, a signal) showed the exit screen too.
  const bool exitScreenShown = endedByEsc || end == RunEnd::kLeave;
  if (script) {
    WarnOfLostKeys(*script, demo->platform.keys, demo->run.frameCount,
                   stateFile.IsOpen() && !exitScreenShown, errors);
  }
  // The exit screen's own outputs, which a run that never showed it cannot give.
  struct ExitOutput {
    const char* flag;
    const std::string& path;
  };
  for (const ExitOutput& output : {ExitOutput{"--dump-text", options.dumpText},
                                   ExitOutput{"--png-text", options.pngText}}) {
    if (!output.path.empty() && !exitScreenShown) {
      errors << "cascadium-capture: " << output.flag << " needs a run that ends with esc in --keys\n";
      return kOptionsError;
    }
  }
  std::vector<uint8_t> savedState;
  if (stateFile.IsOpen()) {
    if (exitScreenShown) {
      errors << "cascadium-capture: --save-state needs a run that does not end with esc: the "
                "run read esc in frame "
             << demo->run.frameCount << '\n';
      return kOptionsError;
    }
    savedState.resize(RunStateSize(edition));
    if (error = SaveRunState(*demo, script->Clock(), savedState); !error.empty()) {
      errors << "cascadium-capture: --save-state: " << error << '\n';
      return kRunError;
    }
  }

  const Display& display = demo->platform.display;
  std::vector<Dump> dumps;
  dumps.push_back({"buffer", &CaptureOptions::dumpBuffer,
                   std::vector<uint8_t>(demo->flow.bytes.begin(), demo->flow.bytes.end())});
  dumps.push_back({"screen", &CaptureOptions::dumpScreen,
                   std::vector<uint8_t>(display.pixels.begin(), display.pixels.end())});
  dumps.push_back({"palette", &CaptureOptions::dumpPalette, PaletteBytes(display)});
  dumps.push_back({"particles", &CaptureOptions::dumpParticles, ParticleBytes(demo->particles)});
  // The exit screen leaves the graphics screen as the last frame drew it, so the pictures and
  // the screen dump show that frame and the text dump what the user reads after it.
  if (exitScreenShown) dumps.push_back({"text", &CaptureOptions::dumpText, TextBytes(display)});
  bool ok = true;
  for (const Dump& dump : dumps) {
    OutputFile& file = outputs.For(dump.path);
    if (ok && file.IsOpen()) ok = file.Write(dump.bytes.data(), dump.bytes.size(), error);
  }
  if (ok && stateFile.IsOpen()) ok = stateFile.Write(savedState.data(), savedState.size(), error);
  if (ok && pngFile.IsOpen()) {
    RgbImage image =
        options.scale > 0 ? DisplayShapeImage(display, options.scale) : ScreenImage(display);
    ok = WritePng(pngFile.Stream(), image, error);
    if (!ok) error = "cannot write " + Printable(options.png) + ": " + error;
  }
  if (ok && pngTextFile.IsOpen()) {
    ok = WritePng(pngTextFile.Stream(), TextScreenImage(display.text, 1), error);
    if (!ok) error = "cannot write " + Printable(options.pngText) + ": " + error;
  }
  if (ok && gifFile.IsOpen() && !gif.Close(error)) {
    ok = false;
    error = "cannot write " + Printable(options.gif) + ": " + error;
  }
  if (ok && videoFile.IsOpen() && !video.Finish(error)) {
    errors << "cascadium-capture: " << error << '\n';
    return kRunError;
  }
  if (ok) ok = recording.Finish(*demo, end, error);
  // The last look: from here on every file is renamed into place, and a signal waits for that.
  if (int signal = stopRequests.Take()) return Stopped(errors, signal, demo->run.frameCount);
  for (OutputFile& file : outputs.files) {
    if (ok && file.IsOpen()) ok = file.Commit(error);
  }
  if (!ok) {
    errors << "cascadium-capture: " << error << '\n';
    return kOptionsError;
  }
  if (!WritesFiles(options)) {
    std::string lines;
    for (const Dump& dump : dumps) {
      lines += DigestHex(Sha256Of(dump.bytes)) + "  " + std::string(dump.name) + "\n";
    }
    if (std::string failure = PrintOnStandardOutput(lines, "the digests"); !failure.empty()) {
      errors << "cascadium-capture: " << failure << '\n';
      return kOptionsError;
    }
  }
  return 0;
}

}  // namespace cascadium
