#include "tools/capture/capture.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/bit_cast.h"
#include "platform/real_mode/interpreter.h"
#include "platform/text.h"
#include "shell/demo.h"
#include "shell/exit_screen.h"
#include "tools/capture/output_file.h"
#if CASCADIUM_PICTURES
#include "tools/capture/picture_files.h"
#endif

namespace cascadium {
namespace {

constexpr int kOptionsError = 2;
constexpr int kRunError = 1;
constexpr int kStoppedBySignal = 128;

void AppendLittleEndian(std::vector<uint8_t>& out, float value) {
  auto bits = bit_cast<uint32_t>(value);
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

// The signals StopRequests takes, by their usual names (glibc's sigabbrev_np is not everywhere).
const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

int Stopped(std::ostream& errors, int signal, int64_t frame) {
  errors << "cascadium-capture: stopped by " << SignalName(signal) << " in frame " << frame
         << "; no file written\n";
  return kStoppedBySignal + signal;
}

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

  VirtualHost host(options.clockHundredths, options.frameTimeNanos, options.keys);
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

#if CASCADIUM_PICTURES
  GifRecorder gif;
  if (outputs.gif.IsOpen() && !gif.Open(dup(fileno(outputs.gif.Stream())), error)) {
    errors << "cascadium-capture: " << error << '\n';
    return kOptionsError;
  }
#endif

  bool endedByEsc = false;
  try {
    host.BeginFrame(0);
    StartUp(*demo);
    for (int64_t frame = 1; frame <= options.frames; ++frame) {
      if (frame % kFramesBetweenLooks == 0) {
        if (int signal = stopRequests.Take()) return Stopped(errors, signal, frame);
      }
      host.BeginFrame(frame);
      endedByEsc = !RunFrame(*demo);
#if CASCADIUM_PICTURES
      if (outputs.gif.IsOpen() && (frame % options.gifEvery == 0 || endedByEsc)) {
        int delay = static_cast<int>(
            HundredthsBetween(ElapsedHundredths(frame + options.gifEvery, options.frameTimeNanos),
                              ElapsedHundredths(frame, options.frameTimeNanos)));
        if (!gif.AddFrame(demo->platform.display, delay, error)) {
          errors << "cascadium-capture: " << error << '\n';
          return kOptionsError;
        }
      }
#endif
      if (endedByEsc) break;
    }
  } catch (const std::exception& e) {
    errors << "cascadium-capture: " << e.what() << '\n';
    return kRunError;
  }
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
#if CASCADIUM_PICTURES
  if (ok && outputs.png.IsOpen()) {
    RgbImage image =
        options.scale > 0 ? DisplayShapeImage(display, options.scale) : ScreenImage(display);
    ok = WritePng(outputs.png.Stream(), image, error);
  }
  if (ok && outputs.gif.IsOpen()) ok = gif.Close(error);
#endif
  if (endedByEsc) {
    // The pictures above show the last frame; the text dump shows what the user reads after it.
    ShowExitScreen(*demo);
    write(outputs.text, TextBytes(demo->platform.display));
  }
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
