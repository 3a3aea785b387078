// What the page's Web Worker calls. A run is started from the page's address; the worker then
// runs frames in batches of a few milliseconds through the shell's StepDemo, looking at its
// messages between them, so the loop stays unthrottled without the worker ever being deaf to
// the page. Between batches it takes the dumps of the frame just finished for the page to draw.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/web/web_host.h"
#include "shell/demo.h"
#include "shell/run_demo.h"
#include "tools/capture/dumps.h"
#include "tools/cli/message.h"
#include "tools/capture/run_script.h"

namespace cascadium {
namespace {

constexpr uint64_t kScriptedFrameTimeNanos = 20'000'000;  // 0.02 s, as the capture tool's default
constexpr int64_t kMaxFramesPerSecond = 10000;
// A paced run that falls this far behind (a tab in the background, a slow machine) starts its
// deadlines afresh instead of racing through the frames it missed.
constexpr double kLargestLagMs = 250;

// The dumps in the order the page's worker asks for them by number.
enum Dump { kScreen, kPalette, kBuffer, kParticles, kText, kDumpCount };

}  // namespace

struct WebRun {
  std::string error;  // why the run cannot start; empty when it can
  std::unique_ptr<WebHost> host;
  std::unique_ptr<Demo> demo;
  RunEnd end = RunEnd::kRunning;
  int64_t framesPerSecond = 0;  // 0: unthrottled
  double paceStartMs = 0;       // when frame 0 of the paced stretch was due
  int64_t paced = 0;            // frames run in it
  std::array<std::vector<uint8_t>, kDumpCount> dumps;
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

// The address's parameters, each empty when it is absent.
bool Configure(WebRun& run, std::string_view edition, std::string_view clock,
               std::string_view frames, std::string_view keys, std::string_view fps) {
  const EditionProfile* profile = FindEdition(edition.empty() ? "1.4" : edition);
  if (profile == nullptr) {
    return Fail(run, "edition must be 1.4, 1.3, 1.2 or early (got '" + Printable(edition) + "')");
  }
  if (!fps.empty()) {
    auto rate = ParseWhole(fps);
    if (!rate || *rate < 1 || *rate > kMaxFramesPerSecond) {
      return Fail(run, "fps must be a whole number from 1 to 10000 (got '" + Printable(fps) + "')");
    }
    run.framesPerSecond = *rate;
  }
  if (clock.empty()) {
    if (!frames.empty() || !keys.empty()) {
      return Fail(run, "frames and keys need clock: a scripted run starts at a given time of day");
    }
    run.host = std::make_unique<WebHost>();
  } else {
    auto start = ParseClock(clock);
    if (!start) {
      return Fail(run, "clock must be seconds since midnight, 0 to below 86400, at most two "
                       "decimals (got '" + Printable(clock) + "')");
    }
    auto count = ParseWhole(frames);
    if (!count || *count < 1) {
      return Fail(run, "frames must be 1 or more (got '" + Printable(frames) + "')");
    }
    std::vector<ScriptedKey> script;
    if (!keys.empty()) {
      if (std::string why = ParseKeyScript(keys, script); !why.empty()) {
        return Fail(run, "keys: " + why);
      }
    }
    run.host = std::make_unique<WebHost>(std::make_unique<VirtualHost>(
        *start, kScriptedFrameTimeNanos, std::move(script), *count));
  }
  run.demo = CreateDemo(*profile, *run.host);
  if (!run.demo) return Fail(run, "Out of memory");
  return true;
}

// The exit screen leaves the graphics screen as the last frame drew it, so after Esc the
// screen and palette still show that frame, and the text is what the user reads after it.
void TakeDumps(WebRun& run) {
  Demo& demo = *run.demo;
  const Display& display = demo.platform.display;
  run.dumps[kScreen].assign(display.pixels.begin(), display.pixels.end());
  run.dumps[kPalette] = PaletteBytes(display);
  run.dumps[kBuffer].assign(demo.flow.bytes.begin(), demo.flow.bytes.end());
  run.dumps[kParticles] = ParticleBytes(demo.particles);
  if (run.end == RunEnd::kEsc) run.dumps[kText] = TextBytes(display);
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
    cascadium::StartDemo(*run->demo);
    run->paceStartMs = emscripten_get_now();
  }
  return run;
}

// Empty, or the one line that says why the run cannot start.
EMSCRIPTEN_KEEPALIVE const char* cascadium_error(const WebRun* run) { return run->error.c_str(); }

EMSCRIPTEN_KEEPALIVE void cascadium_finish(WebRun* run) { delete run; }

// Runs frames for at most `budgetMs` of wall time. Returns 0 when the worker should look at its
// messages and come back at once, a positive number of milliseconds until a paced run's next
// frame is due, -1 once a scripted run has run all its frames, -2 once Esc has ended the run.
// Frame k of a paced run is due k periods after the start, so a late frame shortens the wait
// for the next rather than moving every later one.
EMSCRIPTEN_KEEPALIVE double cascadium_run(WebRun* run, double budgetMs) {
  using cascadium::RunEnd;
  if (!run->demo) return -1;
  double now = emscripten_get_now();
  const double until = now + budgetMs;
  while (run->end == RunEnd::kRunning) {
    if (run->framesPerSecond > 0) {
      const double due = run->paceStartMs + static_cast<double>(run->paced + 1) * 1000.0 /
                                                static_cast<double>(run->framesPerSecond);
      if (now - due > cascadium::kLargestLagMs) {
        run->paceStartMs = now;
        run->paced = 0;
      } else if (now < due) {
        return due - now;
      }
      ++run->paced;
    }
    run->end = cascadium::StepDemo(*run->demo);
    if (run->end != RunEnd::kRunning) break;
    now = emscripten_get_now();
    if (now >= until) return 0;
  }
  return run->end == RunEnd::kEsc ? -2 : -1;
}

// A key the page sends: its one character, or 0 and the extended key's second character.
EMSCRIPTEN_KEEPALIVE void cascadium_type_key(WebRun* run, int first, int second) {
  if (!run->host) return;
  run->host->Type(first == 0 ? cascadium::ExtendedKey(static_cast<uint8_t>(second))
                             : cascadium::OrdinaryKey(static_cast<uint8_t>(first)));
}

// Takes the dumps of the frame last run: the capture tool's bytes, numbered 0 screen,
// 1 palette, 2 flow buffer, 3 particles, 4 exit text (empty until Esc has ended the run).
EMSCRIPTEN_KEEPALIVE void cascadium_take_dumps(WebRun* run) {
  if (run->demo) cascadium::TakeDumps(*run);
}

EMSCRIPTEN_KEEPALIVE const uint8_t* cascadium_dump(WebRun* run, int which) {
  return run->dumps[static_cast<std::size_t>(which)].data();
}

EMSCRIPTEN_KEEPALIVE int cascadium_dump_size(WebRun* run, int which) {
  return static_cast<int>(run->dumps[static_cast<std::size_t>(which)].size());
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
