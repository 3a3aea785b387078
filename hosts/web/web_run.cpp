// SPDX-License-Identifier: MIT
// What the page's Web Worker calls. A run is started from the page's address, or from a replay
// file the page was given; the worker then runs frames in batches of a few milliseconds through
// the shell's StepDemo, looking at its messages between them, so the loop stays unthrottled
// without the worker ever being deaf to the page. Between batches it takes the dumps of the
// frame just finished for the page to draw.
//
// Every run is recorded as it goes, as the window's --record does, so the page can save the
// replay of the run so far at any moment. A replay is played at the pace it was recorded (its
// clock readings), or at fps= when the address gives one, and is held against its recording
// frame by frame: the first place it differs stops it with one line.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/replay/recorded_clock.h"
#include "kit/replay/recorded_run.h"
#include "kit/replay/replay_stream.h"
#include "kit/replay/replaying_host.h"
#include "kit/replay/run_digests.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_keys.h"
#include "shell/demo.h"
#include "shell/run_demo.h"
#include "kit/script/dumps.h"
#include "kit/cli/message.h"
#include "kit/script/run_script.h"

namespace cascadium {
namespace {

constexpr uint64_t kScriptedFrameTimeNanos = 20'000'000;  // 0.02 s, as the capture tool's default
constexpr int64_t kMaxFramesPerSecond = 10000;
// A paced run that falls this far behind (a tab in the background, a slow machine) starts its
// deadlines afresh instead of racing through the frames it missed.
constexpr double kLargestLagMs = 250;

// The dumps in the order the page's worker asks for them by number.
enum Dump { kScreen, kPalette, kBuffer, kParticles, kText, kDumpCount };

// A page left running for hours would otherwise fill the tab's memory with its recording; past
// this (about an hour and a half at a desktop's frame rate) the run goes on unrecorded.
constexpr size_t kLongestRecording = 64u << 20;

// The recording in memory, until the page asks for it.
class RecordingText final : public ReplaySink {
 public:
  bool Take(std::string_view piece) override {
    if (text.size() + piece.size() > kLongestRecording) return false;
    text.append(piece);
    return true;
  }
  std::string text;
};

// What cascadium_run returns once the run has ended.
constexpr double kRunStopped = -1;    // a scripted run has run its frames
constexpr double kExitScreen = -2;    // the exit screen is shown: Esc, or a replay's end
constexpr double kReplayDiverged = -3;  // cascadium_error says where

}  // namespace

struct WebRun {
  std::string error;  // why the run cannot start, or where a replay diverged; empty otherwise
  std::unique_ptr<WebHost> host;      // a live or a scripted run
  std::unique_ptr<ReplayStream> replay;       // a replayed run: the recording,
  std::unique_ptr<ReplayingHost> replaying;  // the host that plays it,
  std::unique_ptr<ReplayStream::Clock> recordedClock;  // and its pace
  double recordedDueMs = 0;  // when the replay's frame last run was due at the recorded pace
  RecordingText recordingText;
  std::unique_ptr<RecordedRun> recording;
  std::string replayText;  // the replay of the run so far, as last taken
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

bool ReadPace(WebRun& run, std::string_view fps) {
  if (fps.empty()) return true;
  auto rate = ParseWhole(fps);
  if (!rate || *rate < 1 || *rate > kMaxFramesPerSecond) {
    return Fail(run, "fps must be a whole number from 1 to 10000 (got '" + Printable(fps) + "')");
  }
  run.framesPerSecond = *rate;
  return true;
}

// The demo on `host`, recorded as it goes.
bool Record(WebRun& run, const EditionProfile& profile, Host& host) {
  run.recording = std::make_unique<RecordedRun>(host, run.recordingText, profile);
  run.demo = CreateDemo(profile, run.recording->RunHost());
  if (!run.demo) return Fail(run, "Out of memory");
  return true;
}

// The address's parameters, each empty when it is absent.
bool Configure(WebRun& run, std::string_view edition, std::string_view clock,
               std::string_view frames, std::string_view keys, std::string_view fps) {
  const EditionProfile* profile =
      edition.empty() ? AllEditions().front() : FindEdition(edition);
  if (profile == nullptr) {
    return Fail(run, "edition must be " + EditionNameList("or") + " (got '" + Printable(edition) +
                         "')");
  }
  if (!ReadPace(run, fps)) return false;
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
  return Record(run, *profile, *run.host);
}

// A piece of the replay file the worker holds, read while the worker waits: the count of
// bytes read, 0 at its end, or -1 when it cannot be read (gone, or changed on disk).
EM_JS(double, cascadium_read_replay_piece, (char* into, double size, double offset), {
  return self.cascadiumReadReplayPiece(into, size, offset);
});

// A replay file's run, read as the capture tool reads one, piece by piece, so that a file of
// any size plays or gives one line; `name` is the file's, for the line that says what is
// wrong with it.
bool ConfigureReplay(WebRun& run, std::string_view name, std::string_view fps) {
  if (!ReadPace(run, fps)) return false;
  ReplayStream::Opening opening = ReplayStream::OpenFrom(
      std::string(name), [](char* into, size_t size, int64_t offset) -> int64_t {
        errno = 0;
        return static_cast<int64_t>(cascadium_read_replay_piece(
            into, static_cast<double>(size), static_cast<double>(offset)));
      });
  if (!opening.stream) return Fail(run, opening.error);
  run.replay = std::move(opening.stream);
  run.replaying = std::make_unique<ReplayingHost>(*run.replay);
  run.recordedClock = run.replay->NewClock();
  return Record(run, *run.replay->Edition(), *run.replaying);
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
  if (run.end == RunEnd::kEsc || run.end == RunEnd::kLeave) run.dumps[kText] = TextBytes(display);
}

// Whether the frame about to run may run now; otherwise the milliseconds until it is due. A
// paced run's frame k is due k periods after the start of its stretch, a replay's when the
// recorded clock says, so a late frame shortens the wait for the next rather than moving every
// later one; a run that falls far behind starts its deadlines afresh.
double WaitForFrame(WebRun& run, double now) {
  if (run.framesPerSecond > 0) {
    const double due = run.paceStartMs + static_cast<double>(run.paced + 1) * 1000.0 /
                                             static_cast<double>(run.framesPerSecond);
    if (now - due > kLargestLagMs) {
      run.paceStartMs = now;
      run.paced = 0;
    } else if (now < due) {
      return due - now;
    }
    ++run.paced;
  } else if (run.recordedClock) {
    // A step of the recorded clock (summer time, a correction) is played at once.
    const int64_t frame = run.demo->run.frameCount + 1;
    const uint32_t before = run.recordedClock->AtFrame(frame - 1);
    const auto hundredths =
        static_cast<double>(RecordedFrameTime(before, run.recordedClock->AtFrame(frame)));
    const double due = run.recordedDueMs + 10.0 * hundredths;
    if (now - due > kLargestLagMs) {
      run.recordedDueMs = now;
    } else if (now < due) {
      return due - now;
    } else {
      run.recordedDueMs = due;
    }
  }
  return 0;
}

// What cascadium_run gives once the run has ended.
double Ended(WebRun& run) {
  if (run.replaying && !run.replaying->Divergence().empty()) {
    run.error = "replay diverges at frame " + std::to_string(run.replaying->DivergenceFrame()) +
                ": " + run.replaying->Divergence();
    return kReplayDiverged;
  }
  return run.end == RunEnd::kEsc || run.end == RunEnd::kLeave ? kExitScreen : kRunStopped;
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

// Starts the replay of the replay file the worker holds, which it reads piece by piece through
// self.cascadiumReadReplayPiece; `name` is the file's, and `fps` as for cascadium_start (empty:
// the recorded pace). Always gives a run; cascadium_error tells whether it can go.
EMSCRIPTEN_KEEPALIVE WebRun* cascadium_start_replay(const char* name, const char* fps) {
  auto* run = new WebRun;
  if (cascadium::ConfigureReplay(*run, name, fps)) {
    cascadium::StartDemo(*run->demo);
    run->paceStartMs = run->recordedDueMs = emscripten_get_now();
  }
  return run;
}

// Empty, the one line that says why the run cannot start, or, once a replay has stopped, where
// it diverged from its recording.
EMSCRIPTEN_KEEPALIVE const char* cascadium_error(const WebRun* run) { return run->error.c_str(); }

EMSCRIPTEN_KEEPALIVE void cascadium_finish(WebRun* run) { delete run; }

// Runs frames for at most `budgetMs` of wall time. Returns 0 when the worker should look at its
// messages and come back at once, a positive number of milliseconds until a paced run's next
// frame is due, and once the run has ended -1 (a scripted run has run all its frames), -2 (the
// exit screen is shown: Esc, or the end of a replay) or -3 (a replay diverged; cascadium_error
// says where).
EMSCRIPTEN_KEEPALIVE double cascadium_run(WebRun* run, double budgetMs) {
  using cascadium::RunEnd;
  if (!run->demo) return cascadium::kRunStopped;
  double now = emscripten_get_now();
  const double until = now + budgetMs;
  while (run->end == RunEnd::kRunning) {
    if (double wait = cascadium::WaitForFrame(*run, now); wait > 0) return wait;
    run->end = cascadium::StepDemo(*run->demo);
    if (run->end != RunEnd::kRunning) break;
    now = emscripten_get_now();
    if (now >= until) return 0;
  }
  return cascadium::Ended(*run);
}

// Takes the replay of the run so far, as a replay file would hold it had the run ended after
// the frame last run: its size, then its text from cascadium_replay_text. -1 for a run so long
// that its recording stopped, -2 for a run that never started.
EMSCRIPTEN_KEEPALIVE int cascadium_take_replay(WebRun* run) {
  if (!run->demo) return -2;
  if (!run->recording->Writer().Ok()) return -1;
  run->replayText = run->recordingText.text + run->recording->TextToCome(*run->demo, run->end);
  return static_cast<int>(run->replayText.size());
}

EMSCRIPTEN_KEEPALIVE const char* cascadium_replay_text(WebRun* run) {
  return run->replayText.data();
}

// A key pressed on the page, as the browser names it: its KeyboardEvent key and code, and the
// modifiers held (shift 1, ctrl 2, alt 4, altGraph 8). What the PC keyboard gives for it is
// typed; a press that gives nothing is dropped here.
EMSCRIPTEN_KEEPALIVE void cascadium_press(WebRun* run, const char* key, const char* code,
                                          int modifiers) {
  if (!run->host) return;
  if (auto typed = cascadium::TypeBrowserKey(cascadium::WithModifiers(key, code, modifiers))) {
    run->host->Type(*typed);
  }
}

// Takes the dumps of the frame last run: the capture tool's bytes, numbered 0 screen,
// 1 palette, 2 flow buffer, 3 particles, 4 exit text (empty until the exit screen is shown).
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
