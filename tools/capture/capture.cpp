#include "tools/capture/capture.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/real_mode/interpreter.h"
#include "platform/text.h"
#include "shell/demo.h"
#include "shell/run_demo.h"
#include "tools/capture/output_file.h"
#include "tools/capture/pictures.h"

namespace cascadium {
namespace {

constexpr int kOptionsError = 2;
constexpr int kRunError = 1;
constexpr int kStoppedBySignal = 128;

void AppendLittleEndian(std::vector<uint8_t>& out, float value) {
  auto bits = std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

std::vector<uint8_t> PaletteBytes(const Display& display) {
  std::vector<uint8_t> bytes;
  for (const Rgb& entry : display.dac.entries) bytes.insert(bytes.end(), entry.begin(), entry.end());
  return bytes;
}

std::vector<uint8_t> ParticleBytes(ParticleSet& particles) {
  std::vector<uint8_t> bytes;
  for (int i = 1; i <= particles.capacity; ++i) {
    const Particle& p = ParticleAt(particles, i);
    for (float field : {p.x, p.y, p.dx, p.dy}) AppendLittleEndian(bytes, field);
  }
  return bytes;
}

std::vector<uint8_t> TextBytes(const Display& display) {
  std::vector<uint8_t> bytes;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextMaxColumns; ++column) {
      const TextCell& cell = TextCellAt(display, row, column);
      bytes.push_back(cell.character);
      bytes.push_back(cell.attribute);
    }
  }
  return bytes;
}

struct Outputs {
  OutputFile png, gif, buffer, screen, palette, particles, text;
  std::array<std::pair<const std::string*, OutputFile*>, 7> All(const CaptureOptions& o) {
    return {{{&o.png, &png}, {&o.gif, &gif}, {&o.dumpBuffer, &buffer}, {&o.dumpScreen, &screen},
             {&o.dumpPalette, &palette}, {&o.dumpParticles, &particles}, {&o.dumpText, &text}}};
  }
};

// Ctrl+C, a hang-up or a request to end while the case runs would leave the temporary files
// beside the outputs. Those signals wait while the tool works; the run looks for one between
// frames, and stops with its files removed. A signal the caller ignores stays ignored.
class StopRequests {
 public:
  StopRequests() {
    sigemptyset(&set_);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set_, signal);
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

constexpr int64_t kFramesBetweenLooks = 64;

int Stopped(std::ostream& errors, int signal, int64_t frame) {
  errors << "cascadium-capture: stopped by SIG" << sigabbrev_np(signal) << " in frame " << frame
         << "; no file written\n";
  return kStoppedBySignal + signal;
}

// The scripted host with what the tool adds to it: every M-th picture into the GIF, and a look
// for a request to stop before every 64th frame.
class CaptureHost final : public Host {
 public:
  CaptureHost(VirtualHost& script, StopRequests& stopRequests, const CaptureOptions& options,
              GifRecorder* gif)
      : script_(script), stopRequests_(stopRequests), options_(options), gif_(gif) {}

  uint32_t ReadTimeOfDay() override { return script_.ReadTimeOfDay(); }
  void CollectKeys(KeyQueue& queue) override { script_.CollectKeys(queue); }

  void PresentFrame(const FrameView& frame) override {
    script_.PresentFrame(frame);
    frame_ = frame.frame;
    if (gif_ == nullptr || frame_ == 0 || !error_.empty()) return;
    if (frame_ % options_.gifEvery != 0 && !frame.escRead) return;
    // Each picture stays up until the next one would come, so the GIF runs at the run's pace.
    const auto delay =
        static_cast<int>(ElapsedHundredths(frame_ + options_.gifEvery, options_.frameTimeNanos) -
                         ElapsedHundredths(frame_, options_.frameTimeNanos));
    gif_->AddFrame(frame.display, delay, error_);
  }

  HostRequest Request() override {
    if (!error_.empty() || script_.Request() == HostRequest::kStop) return HostRequest::kStop;
    if ((frame_ + 1) % kFramesBetweenLooks == 0) {
      stoppedBy_ = stopRequests_.Take();
      if (stoppedBy_ != 0) return HostRequest::kStop;
    }
    return HostRequest::kGoOn;
  }

  // A GIF frame that could not be written; empty otherwise.
  const std::string& Error() const { return error_; }
  // The signal that stopped the run before frame StoppedBefore(), or 0.
  int StoppedBy() const { return stoppedBy_; }
  int64_t StoppedBefore() const { return frame_ + 1; }

 private:
  VirtualHost& script_;
  StopRequests& stopRequests_;
  const CaptureOptions& options_;
  GifRecorder* gif_;
  std::string error_;
  int stoppedBy_ = 0;
  int64_t frame_ = 0;
};

}  // namespace

int RunCapture(const CaptureOptions& options, std::ostream& errors) {
  StopRequests stopRequests;
  std::string error;
  // Every output is opened before the run, so an unwritable path fails at once and nothing
  // appears under a requested name until the run has finished and each file is whole.
  Outputs outputs;
  for (auto [path, file] : outputs.All(options)) {
    if (!path->empty() && !file->Open(*path, error)) {
      errors << "cascadium-capture: " << error << '\n';
      return kOptionsError;
    }
  }

  VirtualHost script(options.clockHundredths, options.frameTimeNanos, options.keys,
                     options.frames);
  GifRecorder gif;
  if (outputs.gif.IsOpen() && !gif.Open(dup(fileno(outputs.gif.Stream())), error)) {
    errors << "cascadium-capture: " << error << '\n';
    return kOptionsError;
  }
  CaptureHost host(script, stopRequests, options, outputs.gif.IsOpen() ? &gif : nullptr);
  std::unique_ptr<Demo> demo = CreateDemo(*options.edition, host);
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
    end = RunDemo(*demo);
  } catch (const std::exception& e) {
    errors << "cascadium-capture: " << e.what() << '\n';
    return kRunError;
  }
  if (!host.Error().empty()) {
    errors << "cascadium-capture: " << host.Error() << '\n';
    return kOptionsError;
  }
  if (host.StoppedBy() != 0) return Stopped(errors, host.StoppedBy(), host.StoppedBefore());
  const bool endedByEsc = end == RunEnd::kEsc;
  if (!options.dumpText.empty() && !endedByEsc) {
    errors << "cascadium-capture: --dump-text needs a run that ends with esc in --keys\n";
    return kOptionsError;
  }

  const Display& display = demo->platform.display;
  bool ok = true;
  auto write = [&](OutputFile& file, const std::vector<uint8_t>& bytes) {
    if (ok && file.IsOpen()) ok = file.Write(bytes.data(), bytes.size(), error);
  };
  write(outputs.buffer, std::vector<uint8_t>(demo->flow.bytes.begin(), demo->flow.bytes.end()));
  write(outputs.screen, std::vector<uint8_t>(display.pixels.begin(), display.pixels.end()));
  write(outputs.palette, PaletteBytes(display));
  write(outputs.particles, ParticleBytes(demo->particles));
  if (ok && outputs.png.IsOpen()) {
    RgbImage image =
        options.scale > 0 ? DisplayShapeImage(display, options.scale) : ScreenImage(display);
    ok = WritePng(outputs.png.Stream(), image, error);
  }
  if (ok && outputs.gif.IsOpen()) ok = gif.Close(error);
  // The exit screen leaves the graphics screen as the last frame drew it, so the pictures and
  // the screen dump above show that frame and the text dump what the user reads after it.
  if (endedByEsc) write(outputs.text, TextBytes(display));
  // The last look: from here on every file is renamed into place, and a signal waits for that.
  if (int signal = stopRequests.Take()) return Stopped(errors, signal, demo->run.frameCount);
  for (auto [path, file] : outputs.All(options)) {
    if (ok && file->IsOpen()) ok = file->Commit(error);
  }
  if (!ok) {
    errors << "cascadium-capture: " << error << '\n';
    return kOptionsError;
  }
  return 0;
}

}  // namespace cascadium
