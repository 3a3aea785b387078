// SPDX-License-Identifier: MIT
#include "tools/capture/options.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "kit/cli/program_options.h"
#include "kit/cli/message.h"
#include "kit/output/output_identity.h"
#include "kit/video/video_writer.h"

namespace cascadium {

// Walks kOutputOptions rather than naming the members, so an output added to that table counts
// here with no further change.
bool WritesFiles(const CaptureOptions& options) {
  for (const OutputOption& output : kOutputOptions) {
    if (!(options.*output.path).empty()) return true;
  }
  return false;
}

namespace {

constexpr std::string_view kProgram = "cascadium-capture";

// A paragraph a line; --help breaks them to fit.
constexpr const char* kFooter =
    "Keys for --keys: + - tab space esc up, or any one printable character. Keys for frame F "
    "are typed just before frame F polls the keyboard; the type-ahead queue holds 15.\n"
    "\n"
    "With --replay FILE the run is a recorded one (from a window's --record, or this tool's), "
    "and each check and the end it holds is compared as the run goes: the first that differs "
    "stops it with one line naming the frame, exit status 1.\n"
    "\n"
    "With --load-state FILE the run goes on from a state that --save-state wrote: the edition, "
    "the clock and the keys still waiting come from it, frames count on from the one it was "
    "saved after, and --keys names frames after that one.\n"
    "\n"
    "Every file is written under a temporary name and renamed into place once whole. With no "
    "file to write, the run prints the sha256 of each dump instead, one line each as sha256sum "
    "prints them: buffer, screen, palette, particles, and text for a run ended by esc.\n";

// The combinations of output options that would do nothing, or write one file twice.
std::string OutputsError(const CLI::App& app, const CaptureOptions& options) {
  // An empty name elsewhere means the file is not asked for, so `--png ""` would be dropped
  // without a word. Only the parser's count tells an option given empty from one left out.
  for (const OutputOption& output : kOutputOptions) {
    if (app.count(std::string(output.flag)) > 0 && (options.*output.path).empty()) {
      return std::string(output.flag) + " needs a file name (got an empty one)";
    }
  }
  // The exit screen's picture is not in this list: --png-text has a fixed size, so --scale beside
  // it alone is refused.
  if (app.count("--scale") > 0 && options.png.empty() && options.gif.empty() &&
      options.video.empty()) {
    return "--scale needs --png, --gif or --video";
  }
  if (app.count("--gif-every") > 0 && options.gif.empty()) return "--gif-every needs --gif";
  // The state and the replay files count too: an output over one would replace the file being
  // read.
  for (const OutputOption& output : kOutputOptions) {
    // Each output is held against the state file here, so that the message can say which one is
    // being read. This includes --save-state: a run cannot save over the state it started from.
    const std::string& path = options.*output.path;
    if (!options.loadState.empty() && !path.empty() && NameTheSameFile(path, options.loadState)) {
      return std::string(output.flag) + " would overwrite the --load-state file '" +
             Printable(path) + "'";
    }
  }
  // Only names in use go into the list, each with its flag so that the message can name the
  // options. The replay file joins it although it is read, not written, because an output with the
  // same name would destroy it.
  std::vector<NamedFile> files;
  for (const OutputOption& output : kOutputOptions) {
    if (!(options.*output.path).empty()) files.push_back({output.flag, options.*output.path});
  }
  if (!options.replay.empty()) files.push_back({"--replay", options.replay});
  if (std::string meeting = FilesMeeting(files); !meeting.empty()) return meeting;
  return {};
}

// The case itself, when no replay file gives it: clock, frames, frame time, keys and edition.
// Empty, or what is wrong.
std::string ReadCase(const CLI::App& app, const std::string& clockText,
                     const std::string& frameTimeText, const std::string& keysText,
                     const std::string& editionText, CaptureOptions& options) {
  // A saved state brings its own clock, so --clock is not required then. The caller has already
  // refused one given beside --load-state, and clockHundredths keeps its initial value.
  const bool fromState = !options.loadState.empty();
  if (app.count("--clock") == 0 && !fromState) return "--clock is required";
  if (app.count("--frames") == 0) return "--frames is required";
  if (!fromState) {
    auto clock = ParseClock(clockText);
    if (!clock) {
      return "--clock must be seconds since midnight, 0 to below 86400, at most two decimals "
             "(got '" + Printable(clockText) + "')";
    }
    options.clockHundredths = *clock;
  }
  // A state may be saved straight after start-up, before any frame.
  if (!options.saveState.empty()) {
    // The count is signed, so a negative number typed by the user arrives here as it is and is
    // refused. With --save-state, 0 passes; without it the least is 1.
    if (options.frames < 0) return "--frames must be 0 or more";
  } else if (options.frames < 1) {
    return "--frames must be 1 or more";
  }
  // When the option is left out the text is empty, and the default of 20,000,000 ns (0.02 s) in
  // CaptureOptions stands.
  if (!frameTimeText.empty()) {
    auto frameTime = ParseFrameTime(frameTimeText);
    if (!frameTime) {
      return "--frame-time must be seconds, up to 86400 with at most nine decimals (got '" +
             Printable(frameTimeText) + "')";
    }
    options.frameTimeNanos = *frameTime;
  }
  // Goes by the count, not by the text being empty, so an empty list given on the command line is
  // still put to the script parser. The keys are written straight into the options.
  if (app.count("--keys") > 0) {
    std::string error = ParseKeyScript(keysText, options.keys);
    if (!error.empty()) return "--keys: " + error;
  }
  // The text starts as the default edition's name, so this lookup also serves a run without
  // --edition. As the text then looks the same as one typed, editionNamed records whether the user
  // asked for it; a run from a saved state needs to know that.
  options.edition = FindEdition(editionText);
  options.editionNamed = app.count("--edition") > 0;
  // The check has to stay ahead of any use of the pointer: the kernel check in ParseCaptureOptions
  // dereferences it once this function has returned no error.
  if (options.edition == nullptr) {
    return "--edition must be " + EditionNameList("or") + " (got '" + Printable(editionText) +
           "')";
  }
  return {};
}

// The video's own options: a format the extension names, and a rate, a step and a quality it
// can take. Empty, or what is wrong.
std::string VideoError(const CLI::App& app, const CaptureOptions& options) {
  // These options have defaults, so their values cannot show whether they were given; the count
  // can. The first one in this order is the one named.
  for (const char* name : {"--video-fps", "--video-every", "--video-quality"}) {
    if (app.count(name) > 0 && options.video.empty()) return std::string(name) + " needs --video";
  }
  // Without a video the defaults need no check. `--video ""` also leaves here without an error and
  // is refused later by OutputsError, which names the empty file name.
  if (options.video.empty()) return {};
  // The format comes from the file name alone, and it is needed below because the quality range
  // depends on it.
  const std::optional<VideoFormat> format = VideoFormatFor(options.video);
  if (!format) {
    return std::string("--video must name a ") + kVideoExtensions + " file (got '" +
           Printable(options.video) + "')";
  }
  if (options.videoFps < 1 || options.videoFps > 1000) return "--video-fps must be 1 to 1000";
  if (options.videoEvery < 1) return "--video-every must be 1 or more";
  // The default of -1 lies outside the range and stands for lossless or the encoder's own default,
  // so the range is applied only to a value the user gave. Typing -1 is therefore refused.
  if (app.count("--video-quality") > 0) {
    // A maximum of 0 means that the format has no quality to choose, so even `--video-quality 0`
    // is refused for it.
    const int most = MaxVideoQuality(*format);
    if (most == 0) return "--video-quality: a .mkv video is lossless, at one quality";
    if (options.videoQuality < 0 || options.videoQuality > most) {
      return "--video-quality must be 0 (best) to " + std::to_string(most) + " for " +
             (*format == VideoFormat::kVp9WebM ? ".webm" : ".mp4");
    }
  }
  return {};
}

}  // namespace

// Works in two steps handed to RunOptions: `declare` ties each flag to a member of `options` or to
// a local text, and `check` turns those texts into values and refuses what does not fit together.
// Both lambdas hold the locals by reference, so they must not outlive this call. After a refusal
// `options` may be partly filled and should not be run.
ParseOutcome ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options) {
  ProgramText text;
  text.program = std::string(kProgram);
  text.description =
      "Runs the demo headless on a virtual clock and writes its pictures and memory, so a run "
      "can be replayed and compared byte for byte.";
  text.footer = kFooter;
  text.version = VersionText(kProgram);
  text.versionHelp = "print the tool's version and exit";
  // The kernel's text starts as its default, so `check` can compare it without asking whether the
  // option was given.
  std::string clockText, keysText, frameTimeText, kernelText = "native";
  // The first edition in the list is the default, so reordering that list changes what a run
  // without --edition does. The list must not be empty.
  std::string editionText(AllEditions().front()->name);
  // --clock and --frames are checked below rather than by the parser, so that an unknown option
  // is named before a missing one.
  auto declare = [&](CLI::App& app) {
    app.add_option("--replay", options.replay,
                   "run a replay file, checked as it goes; it holds the clock, keys, frames and "
                   "edition, so --clock, --keys, --frame-time, --edition and --frames are refused "
                   "beside it")
        ->type_name("FILE");
    app.add_option("--clock", clockText,
                   "time of day at start, seconds (two decimals); required without --replay or "
                   "--load-state")
        ->type_name("SECONDS");
    app.add_option("--frames", options.frames,
                   "frames to run (1 or more); required without --replay")
        ->type_name("N");
    app.add_option("--keys", keysText, "FRAME:KEY items, e.g. 5:+,40:tab,200:esc")
        ->type_name("ITEMS");
    app.add_option("--frame-time", frameTimeText, "virtual seconds per frame (default 0.02)")
        ->type_name("SECONDS");
    // The help text is built while the options are being declared, before a command line has been
    // read into editionText, so it still holds the default's name.
    app.add_option("--edition", editionText,
                   EditionNameList("or") + " (default " + editionText + ")")
        ->type_name("EDITION");
    app.add_option("--kernel", kernelText,
                   "native or machine-code (default native); early has no machine code")
        ->type_name("KERNEL");
    app.add_option("--png", options.png, "the last frame's screen as a PNG")
        ->type_name("FILE");
    app.add_option("--png-text", options.pngText,
                   "the exit screen as a 640 x 400 PNG, after a run ended by esc")
        ->type_name("FILE");
    app.add_option("--scale", options.scale,
                   "pictures at K times the 4:3 display size, 1 to 16 (320K x 240K)")
        ->type_name("K");
    app.add_option("--gif", options.gif, "an animated GIF of the run at the display's shape")
        ->type_name("FILE");
    app.add_option("--gif-every", options.gifEvery, "every M-th frame goes into the GIF")
        ->type_name("M");
    app.add_option("--dump-buffer", options.dumpBuffer, "the 10948 bytes of the flow buffer")
        ->type_name("FILE");
    app.add_option("--dump-screen", options.dumpScreen, "the 64000-byte screen")
        ->type_name("FILE");
    app.add_option("--dump-palette", options.dumpPalette, "768 bytes of 6-bit red, green, blue")
        ->type_name("FILE");
    app.add_option("--dump-particles", options.dumpParticles, "16 bytes per particle record")
        ->type_name("FILE");
    app.add_option("--dump-text", options.dumpText, "the 80 x 25 exit screen, 4000 bytes")
        ->type_name("FILE");
    app.add_option("--record", options.record, "the run written as a replay file")
        ->type_name("FILE");
    app.add_option("--save-state", options.saveState,
                   "the run's whole state after the last frame, for --load-state; --frames may "
                   "be 0")
        ->type_name("FILE");
    app.add_option("--load-state", options.loadState,
                   "go on from a saved state instead of start-up, for --frames more frames; it "
                   "holds the edition and the clock (--edition, if given, must match it)")
        ->type_name("FILE");
    app.add_option("--video", options.video,
                   "the run as a video: .mkv (FFV1, lossless), .webm (VP9, lossless unless "
                   "--video-quality) or .mp4 (H.264, at --scale 2 unless told)")
        ->type_name("FILE");
    app.add_option("--video-fps", options.videoFps,
                   "video frames per second, one demo frame each (default 70)")
        ->type_name("N");
    app.add_option("--video-every", options.videoEvery, "every M-th frame goes into the video")
        ->type_name("M");
    app.add_option("--video-quality", options.videoQuality,
                   "a lossy video's rate factor, lower is better: .webm 0 to 63, .mp4 0 to 51 "
                   "(default 10)")
        ->type_name("Q");
  };
  // The first problem found is the one reported, so the order decides which message the user sees.
  // An empty message means that the options are accepted.
  auto check = [&](const CLI::App& app) -> OptionRefusal {
    // Finds the first picture option given, so that the message can name it; --png comes before
    // --png-text, and that before --gif.
    const char* picture = app.count("--png") > 0        ? "--png"
                          : app.count("--png-text") > 0 ? "--png-text"
                          : app.count("--gif") > 0      ? "--gif"
                                                        : nullptr;
    // Comes ahead of the other checks, so a user whose build cannot write pictures is not first
    // sent to correct the details of one.
    if (!CASCADIUM_PICTURES && picture != nullptr) {
      return {std::string(picture) +
                  ": this build writes no pictures (it has no libpng or giflib); the --dump-* "
                  "options work",
              false};
    }
    if (!CASCADIUM_VIDEO && app.count("--video") > 0) {
      return {"--video: this build writes no video (it has no FFmpeg libraries); the other "
              "outputs work",
              false};
    }
    if (std::string error = VideoError(app, options); !error.empty()) return {error};
    // Must come before the tests of options.replay below: with an empty name they would take the
    // run for one without a replay and ask for --clock instead.
    if (app.count("--replay") > 0 && options.replay.empty()) {
      return {"--replay needs a file name (got an empty one)"};
    }
    // The same holds here, as an empty name would look like a run from start-up.
    if (app.count("--load-state") > 0 && options.loadState.empty()) {
      return {"--load-state needs a file name (got an empty one)"};
    }
    if (!options.loadState.empty()) {
      // --keys, --frames and --edition stay allowed beside a state: keys and frames describe the
      // part still to run, and the edition is there to be matched.
      for (const char* name : {"--replay", "--record", "--clock", "--frame-time"}) {
        if (app.count(name) > 0) {
          return {std::string(name) + " cannot be given with --load-state: the run goes on " +
                  "from the saved state, on its clock"};
        }
      }
    }
    if (!options.saveState.empty() && app.count("--replay") > 0) {
      return {"--save-state cannot be given with --replay: a replayed run's clock is the "
              "recording's"};
    }
    // Either the replay file gives the case or ReadCase does, never both. With a replay the
    // members for clock, frames, keys and edition keep their initial values at this point, so the
    // checks further down must not rely on them.
    if (!options.replay.empty()) {
      for (const char* name : {"--clock", "--keys", "--edition", "--frame-time", "--frames"}) {
        if (app.count(name) > 0) {
          return {std::string(name) + " cannot be given with --replay: the replay file " +
                  "holds the clock, the keys, the edition and the frames"};
        }
      }
    } else if (std::string error =
                   ReadCase(app, clockText, frameTimeText, keysText, editionText, options);
               !error.empty()) {
      return {error};
    }
    // The names must match exactly; capitals or a shortened form are refused.
    if (kernelText == "native") {
      options.kernel = KernelKind::kNative;
    } else if (kernelText == "machine-code") {
      options.kernel = KernelKind::kMachineCode;
    } else {
      return {"--kernel must be native or machine-code (got '" + Printable(kernelText) + "')"};
    }
    // The edition of a replayed run stands in its file and is not known yet, so this check is left
    // out for one. Otherwise ReadCase has passed, and the edition pointer is not null.
    if (options.kernel == KernelKind::kMachineCode && options.replay.empty()) {
      if (std::string why = MachineCodeKernelRefusal(*options.edition); !why.empty()) {
        return {why};
      }
    }
    // The default of 0 means the plain size and would fail this range, so the test applies only to
    // a value given: `--scale 0` is refused, while leaving it out is fine.
    if (app.count("--scale") > 0 && (options.scale < 1 || options.scale > 16)) {
      return {"--scale must be 1 to 16"};
    }
    // Applies without --gif too, where the default of 1 passes.
    if (options.gifEvery < 1) return {"--gif-every must be 1 or more"};
    // A GIF takes every M-th frame: with M beyond the run's last it would hold no picture.
    if (!options.gif.empty() && options.replay.empty() && options.gifEvery > options.frames) {
      return {"--gif-every must be at most --frames (" + std::to_string(options.frames) +
              "): the GIF takes every M-th frame of the run"};
    }
    // The comparison of file names comes last, when each option has passed its own checks. An
    // empty result is the acceptance.
    return {OutputsError(app, options)};
  };
  return RunOptions(text, argc, argv, declare, check);
}

}  // namespace cascadium
