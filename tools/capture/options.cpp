#include "tools/capture/options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "tools/capture/message.h"

namespace cascadium {

ParseOutcome ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options) {
  CLI::App app{"Runs the demo headless with a virtual clock and writes its pictures and memory."};
  app.name("cascadium-capture");
  std::string clockText, keysText, frameTimeText, editionText = "1.4", kernelText = "native";
  app.add_option("--clock", clockText, "time of day at start, seconds (two decimals)")
      ->required();
  app.add_option("--frames", options.frames, "frames to run (1 or more)")->required();
  app.add_option("--keys", keysText, "FRAME:KEY items, e.g. 5:+,40:tab,200:esc");
  app.add_option("--frame-time", frameTimeText, "virtual seconds per frame (default 0.02)");
  app.add_option("--edition", editionText, "1.4, 1.3, 1.2 or early");
  app.add_option("--kernel", kernelText, "native or machine-code");
  app.add_option("--png", options.png, "the screen as a PNG");
  app.add_option("--scale", options.scale, "PNG at K times the 4:3 display size");
  app.add_option("--gif", options.gif, "an animated GIF of the run at the display's shape");
  app.add_option("--gif-every", options.gifEvery, "every M-th frame goes into the GIF");
  app.add_option("--dump-buffer", options.dumpBuffer, "the 10948 bytes of the flow buffer");
  app.add_option("--dump-screen", options.dumpScreen, "the 64000-byte screen");
  app.add_option("--dump-palette", options.dumpPalette, "768 bytes of 6-bit red, green, blue");
  app.add_option("--dump-particles", options.dumpParticles, "16 bytes per particle record");
  app.add_option("--dump-text", options.dumpText, "the 80 x 25 exit screen, 4000 bytes");

  ParseOutcome outcome;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The usage is all the tool ever writes on standard output; closed, that is a failure.
    errno = 0;
    std::cout << app.help() << std::flush;
    if (!std::cout) {
      outcome.error = "cannot write the usage on standard output";
      if (errno != 0) outcome.error += std::string(": ") + std::strerror(errno);
      return outcome;
    }
    outcome.ok = true;
    outcome.helpShown = true;
    return outcome;
  } catch (const CLI::ParseError& e) {
    // CLI11 may quote the argument it stopped at, and spreads some messages over lines.
    std::string message = e.what();
    for (char& c : message) {
      if (c == '\n') c = ' ';
    }
    outcome.error = Shown(message);
    return outcome;
  }
  auto clock = ParseClock(clockText);
  if (!clock) {
    outcome.error = "--clock must be seconds since midnight, 0 to below 86400, at most two "
                    "decimals (got '" + Shown(clockText) + "')";
    return outcome;
  }
  options.clockHundredths = *clock;
  if (options.frames < 1) {
    outcome.error = "--frames must be 1 or more";
    return outcome;
  }
  if (!frameTimeText.empty()) {
    auto frameTime = ParseFrameTime(frameTimeText);
    if (!frameTime) {
      outcome.error = "--frame-time must be seconds, up to 86400 with at most nine decimals "
                      "(got '" + Shown(frameTimeText) + "')";
      return outcome;
    }
    options.frameTimeNanos = *frameTime;
  }
  if (app.count("--keys") > 0) {
    std::string error = ParseKeyScript(keysText, options.keys);
    if (!error.empty()) {
      outcome.error = "--keys: " + error;
      return outcome;
    }
  }
  options.edition = FindEdition(editionText);
  if (options.edition == nullptr) {
    outcome.error = "--edition must be 1.4, 1.3, 1.2 or early (got '" + Shown(editionText) + "')";
    return outcome;
  }
  if (kernelText == "native") {
    options.kernel = KernelKind::kNative;
  } else if (kernelText == "machine-code") {
    options.kernel = KernelKind::kMachineCode;
  } else {
    outcome.error = "--kernel must be native or machine-code (got '" + Shown(kernelText) + "')";
    return outcome;
  }
  if (app.count("--scale") > 0 && (options.scale < 1 || options.scale > 16)) {
    outcome.error = "--scale must be 1 to 16";
    return outcome;
  }
  if (options.gifEvery < 1) {
    outcome.error = "--gif-every must be 1 or more";
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

}  // namespace cascadium
