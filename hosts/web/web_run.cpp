// What the page's Web Worker calls. A run is started from the page's address: live (the
// browser's clock, the keys the page sends) or scripted (a virtual clock and a key script, as
// the capture tool takes them). The worker then runs frames in batches, looking at its messages
// between them, so the loop stays unthrottled without the worker ever being deaf to the page.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/web/web_host.h"
#include "hosts/headless/virtual_host.h"
#include "platform/text.h"
#include "shell/demo.h"
#include "shell/exit_screen.h"
#include "tools/capture/message.h"
#include "tools/capture/run_script.h"

namespace cascadium {
namespace {

constexpr uint64_t kScriptedFrameTimeNanos = 20'000'000;  // 0.02 s, as the capture tool's default
constexpr int kMaxFramesPerSecond = 10000;
// A paced run that falls this far behind (a tab in the background, a slow machine) starts its
// deadlines afresh instead of racing through the frames it missed.
constexpr double kLargestBacklogMs = 250;

enum class Progress { kRunning, kStopped, kEnded };

// What the page reads of a frame: the capture tool's dumps, byte for byte.
struct FrameDumps {
  std::array<uint8_t, kScreenBytes> screen{};
  std::array<uint8_t, 256 * 3> palette{};
  std::array<uint8_t, kFlowBufferBytes> buffer{};
  std::vector<uint8_t> particles;
  std::array<uint8_t, kTextRows * kTextMaxColumns * 2> text{};
  bool hasText = false;
};

void StoreLittleEndian(uint8_t* out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

struct WebRun {
  std::string error;
  std::unique_ptr<WebHost> live;
  std::unique_ptr<VirtualHost> scripted;
  std::unique_ptr<Demo> demo;
  int64_t frames = 0;  // frames to run; 0 for no limit
  double periodMs = 0;  // 0: unthrottled
  double nextDueMs = 0;
  Progress state = Progress::kRunning;
  FrameDumps dumps;
};

namespace {

bool Fail(WebRun& run, std::string line) {
  run.error = std::move(line);
  return false;
}

std::optional<int64_t> ParseWhole(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The address's parameters, each empty when absent.
bool Configure(WebRun& run, std::string_view edition, std::string_view clock,
               std::string_view frames, std::string_view keys, std::string_view fps) {
  const EditionProfile* profile = FindEdition(edition.empty() ? "1.4" : edition);
  if (profile == nullptr) {
    return Fail(run, "edition must be 1.4, 1.3, 1.2 or early (got '" + Shown(edition) + "')");
  }
  if (!fps.empty()) {
    auto rate = ParseWhole(fps);
    if (!rate || *rate < 1 || *rate > kMaxFramesPerSecond) {
      return Fail(run, "fps must be a whole number from 1 to 10000 (got '" + Shown(fps) + "')");
    }
    run.periodMs = 1000.0 / static_cast<double>(*rate);
  }
  HostServices* host = nullptr;
  if (clock.empty()) {
    if (!frames.empty() || !keys.empty()) {
      return Fail(run, "frames and keys need clock: a scripted run starts at a given time of day");
    }
    run.live = std::make_unique<WebHost>();
    host = run.live.get();
  } else {
    auto start = ParseClock(clock);
    if (!start) {
      return Fail(run, "clock must be seconds since midnight, 0 to below 86400, at most two "
                       "decimals (got '" + Shown(clock) + "')");
    }
    auto count = ParseWhole(frames);
    if (!count || *count < 1) {
      return Fail(run, "frames must be 1 or more (got '" + Shown(frames) + "')");
    }
    run.frames = *count;
    std::vector<ScriptedKey> script;
    if (!keys.empty()) {
      if (std::string why = ParseKeyScript(keys, script); !why.empty()) {
        return Fail(run, "keys: " + why);
      }
    }
    run.scripted =
        std::make_unique<VirtualHost>(*start, kScriptedFrameTimeNanos, std::move(script));
    host = run.scripted.get();
  }
  run.demo = CreateDemo(*profile, *host);
  if (!run.demo) return Fail(run, "Out of memory");
  run.dumps.particles.resize(static_cast<size_t>(profile->particleCapacity) * 16);
  return true;
}

void TakeDumps(WebRun& run) {
  const Display& display = run.demo->platform.display;
  FrameDumps& dumps = run.dumps;
  dumps.screen = display.pixels;
  for (int i = 0; i < 256; ++i) {
    std::copy(display.dac.entries[i].begin(), display.dac.entries[i].end(),
              dumps.palette.begin() + i * 3);
  }
  dumps.buffer = run.demo->flow.bytes;
  ParticleSet& particles = run.demo->particles;
  uint8_t* out = dumps.particles.data();
  for (int i = 1; i <= particles.capacity; ++i) {
    const Particle& p = ParticleAt(particles, i);
    for (float field : {p.x, p.y, p.dx, p.dy}) {
      StoreLittleEndian(out, field);
      out += 4;
    }
  }
}

void End(WebRun& run) {
  // The pictures show the last frame; the text is what the user reads after it.
  TakeDumps(run);
  ShowExitScreen(*run.demo);
  const Display& display = run.demo->platform.display;
  uint8_t* out = run.dumps.text.data();
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextMaxColumns; ++column) {
      const TextCell& cell = TextCellAt(display, row, column);
      *out++ = cell.character;
      *out++ = cell.attribute;
    }
  }
  run.dumps.hasText = true;
  run.state = Progress::kEnded;
}

// One frame; false once the run has stopped.
bool Step(WebRun& run) {
  Demo& demo = *run.demo;
  if (run.scripted) run.scripted->BeginFrame(demo.run.frameCount + 1);
  if (!RunFrame(demo)) {
    End(run);
    return false;
  }
  if (run.frames > 0 && demo.run.frameCount >= run.frames) {
    TakeDumps(run);
    run.state = Progress::kStopped;
    return false;
  }
  return true;
}

}  // namespace
}  // namespace cascadium

using cascadium::WebRun;

extern "C" {

// Starts a run from the page's address parameters (empty text for one that is absent). Always
// gives a run; cascadium_error tells whether it can go.
EMSCRIPTEN_KEEPALIVE WebRun* cascadium_start(const char* edition, const char* clock,
                                             const char* frames, const char* keys,
                                             const char* fps) {
  auto* run = new WebRun;
  if (cascadium::Configure(*run, edition, clock, frames, keys, fps)) {
    if (run->scripted) run->scripted->BeginFrame(0);
    cascadium::StartUp(*run->demo);
    run->nextDueMs = emscripten_get_now();
  }
  return run;
}

// Empty, or the one line that says why the run cannot start.
EMSCRIPTEN_KEEPALIVE const char* cascadium_error(const WebRun* run) { return run->error.c_str(); }

EMSCRIPTEN_KEEPALIVE void cascadium_finish(WebRun* run) { delete run; }

// Runs frames for at most `budgetMs` of wall time. Returns 0 when the worker should look at its
// messages and come back at once, a positive number of milliseconds until a paced run's next
// frame is due, -1 once a scripted run has run all its frames, -2 once Esc has ended the run.
EMSCRIPTEN_KEEPALIVE double cascadium_run(WebRun* run, double budgetMs) {
  using cascadium::Progress;
  if (!run->demo) return -1;
  double now = emscripten_get_now();
  const double until = now + budgetMs;
  while (run->state == Progress::kRunning) {
    if (run->periodMs > 0) {
      if (now < run->nextDueMs) return run->nextDueMs - now;
      run->nextDueMs += run->periodMs;
      if (now - run->nextDueMs > cascadium::kLargestBacklogMs) run->nextDueMs = now + run->periodMs;
    }
    if (!cascadium::Step(*run)) break;
    now = emscripten_get_now();
    if (now >= until) return 0;
  }
  return run->state == Progress::kEnded ? -2 : -1;
}

// A key the page sends: its one character, or 0 and the extended key's second character.
EMSCRIPTEN_KEEPALIVE void cascadium_type_key(WebRun* run, int first, int second) {
  if (!run->live) return;  // a scripted run takes its keys from its script alone
  run->live->Type(first == 0 ? cascadium::ExtendedKey(static_cast<uint8_t>(second))
                             : cascadium::OrdinaryKey(static_cast<uint8_t>(first)));
}

// The dumps of the latest frame, taken now while the run goes on; a run that has stopped keeps
// those of its last frame.
EMSCRIPTEN_KEEPALIVE void cascadium_take_dumps(WebRun* run) {
  if (run->demo && run->state == cascadium::Progress::kRunning) cascadium::TakeDumps(*run);
}

// 0 screen, 1 palette, 2 flow buffer, 3 particles, 4 exit text.
EMSCRIPTEN_KEEPALIVE const uint8_t* cascadium_dump(WebRun* run, int which) {
  cascadium::FrameDumps& d = run->dumps;
  switch (which) {
    case 0: return d.screen.data();
    case 1: return d.palette.data();
    case 2: return d.buffer.data();
    case 3: return d.particles.data();
    default: return d.hasText ? d.text.data() : nullptr;
  }
}

EMSCRIPTEN_KEEPALIVE int cascadium_dump_size(WebRun* run, int which) {
  cascadium::FrameDumps& d = run->dumps;
  switch (which) {
    case 0: return static_cast<int>(d.screen.size());
    case 1: return static_cast<int>(d.palette.size());
    case 2: return static_cast<int>(d.buffer.size());
    case 3: return static_cast<int>(d.particles.size());
    default: return d.hasText ? static_cast<int>(d.text.size()) : 0;
  }
}

// The run's figures: 0 frames run, 1 the meter's frames per second, 2 particles processed,
// 3 the overlay shown (1 or 0), 4 smooth deposit (1 or 0).
EMSCRIPTEN_KEEPALIVE double cascadium_stat(const WebRun* run, int which) {
  if (!run->demo) return 0;
  const cascadium::Demo& demo = *run->demo;
  switch (which) {
    case 0: return static_cast<double>(demo.run.frameCount);
    case 1: return static_cast<double>(demo.meter.framesPerSecond);
    case 2: return demo.run.activeCount;
    case 3: return demo.run.showOverlay != 0 ? 1 : 0;
    default: return demo.run.smoothDeposit != 0 ? 1 : 0;
  }
}

}  // extern "C"
