// SPDX-License-Identifier: MIT
#include "hosts/sdl/window_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <map>

#include "cascadium/version.h"
#include "kit/cli/program_options.h"
#include "kit/cli/message.h"

namespace cascadium {
namespace {

// Turns a window program's command line into WindowOptions and supplies the edition-dependent
// names and help text. ParseWindowOptions prepares the program's text, then hands RunOptions two
// callbacks: declare binds the options to variables, and check judges the values they received.
// Numbers, flags and names go directly into the caller's options, while size, aspect and exit
// screen pass through local strings that check translates. An option left out keeps the value the
// caller's WindowOptions already had.
bool Numbered(const EditionProfile& edition) { return edition.name != "early"; }

std::string Description(const EditionProfile& edition) {
  return WindowTitle(edition) +
         ": a glowing cascade of particles pours from a spout in a framed window on a 320 x 200, "
         "256-colour screen, a faithful port of a 1990s VGA demo. On leaving it prints its "
         "title bar and credits in the terminal it was started from, or shows them in the "
         "window (--exit-screen).";
}

std::string Footer(const EditionProfile& edition) {
  std::string keys = "Keys:\n";
  // The upper limit comes from the edition's particle capacity, so the help differs between
  // editions.
  keys += "  + and -        50 more or fewer particles (50 to " +
          std::to_string(edition.particleCapacity) + ")\n";
  keys += "  Tab            show or hide the particle count and frames per second\n";
  // The Space line appears only for an edition that has the smooth deposit.
  if (edition.hasSmoothDeposit) keys += "  Space          plain or smooth (sub-pixel) deposit\n";
  keys += "  Alt+Enter, F11 toggle fullscreen\n";
  keys += "  F12            save the screen as cascadium-" + std::string(edition.name) +
          "-NNNN.png\n";
  keys += "  Esc            leave (closing the window, and Ctrl+C in the terminal it was "
          "started from, leave the same way; Ctrl+C typed in the window is the PC's code 3, as "
          "on the original machine)\n\n";
  keys += "The loop runs unthrottled, as on the original, and the overlay shows the frame rate "
          "this machine reaches. --fps 70 shows the cascade at about the pace of the period's "
          "hardware.\n";
  return keys;
}

// "WIDTHxHEIGHT" in whole pixels.
bool ReadSize(std::string_view text, int& width, int& height) {
  // Splits at the first x: "960x720" gives "960" and "720". In "960x720x2" the second part is
  // "720x2", which the reader below refuses because digits must fill the whole part.
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto read = [](std::string_view digits, int& value) {
    // Six digits at most keeps the value to 999999, well inside an int. The sign test is needed
    // because from_chars would itself accept a leading minus.
    if (digits.empty() || digits.size() > 6 || digits[0] == '+' || digits[0] == '-') return false;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc{} && end == digits.data() + digits.size();
  };
  // The width is stored before the height is read, so a false return can leave width already
  // changed.
  return read(text.substr(0, x), width) && read(text.substr(x + 1), height);
}

}  // namespace

ExitScreenPlace ChooseExitScreenPlace(ExitScreenPlace asked, bool outputIsTerminal) {
  // An explicit choice wins whatever standard output is; the terminal test settles only kAuto.
  if (asked != ExitScreenPlace::kAuto) return asked;
  return outputIsTerminal ? ExitScreenPlace::kTerminal : ExitScreenPlace::kWindow;
}

std::string ProgramName(const EditionProfile& edition) {
  return "cascadium-" + std::string(edition.name);
}

std::string WindowTitle(const EditionProfile& edition) {
  // The edition named "early" has no number to show, so its title is the bare name, though
  // ProgramName still gives "cascadium-early".
  return Numbered(edition) ? "Cascadium " + std::string(edition.name) : "Cascadium";
}

WindowParse ParseWindowOptions(int argc, const char* const* argv, const EditionProfile& edition,
                               WindowOptions& options) {
  ProgramText text;
  text.program = ProgramName(edition);
  text.description = Description(edition);
  text.footer = Footer(edition);
  // For an edition named 1.4 the line is "cascadium-1.4", the project version, then "(edition
  // 1.4)".
  text.version = text.program + " " + std::string(kProjectVersion) +
                 (Numbered(edition) ? " (edition " + std::string(edition.name) + ")"
                                    : std::string(" (the unnumbered edition)")) +
                 "\n";
  text.versionHelp = "print the program, its edition and version, and exit";
  // These three hold raw text that declare binds by reference and check reads afterwards, so they
  // must live until RunOptions returns.
  std::string size;
  std::string exitScreen;
  std::string aspect;
  auto declare = [&](CLI::App& app) {
    app.add_flag("--fullscreen", options.fullscreen, "start in desktop fullscreen");
    app.add_option("--window", size, "the window's size, at least 320x240 (default 960x720)")
        ->type_name("WIDTHxHEIGHT");
    app.add_option("--fps", options.fps,
                   "at most N frames a second, 1 to 10000 (default: as fast as the machine runs)")
        ->type_name("N");
    app.add_flag("--vsync", options.vsync, "one frame per display refresh, each shown once");
    app.add_option("--aspect", aspect,
                   "the picture's shape: the real display's 4:3 (the default) or square pixels, "
                   "1:1 (8:5)")
        ->type_name("4:3|1:1");
    app.add_flag("--integer", options.shape.integer,
                 "the largest whole-number scale that fits, centred");
    app.add_option("--screenshot-dir", options.screenshotDir,
                   "where F12 saves its pictures (default: the current directory)")
        ->type_name("DIR");
    // The middle of this help sentence is picked at compile time. Each branch has to read on from
    // "the window" and leave the closing bracket to the literal after the #endif.
    app.add_option("--exit-screen", exitScreen,
                   "where the title bar and credits go on leaving: the window until a key, a "
                   "click or its close button, the terminal, or none (default auto: the window "
#ifdef _WIN32
                   "on Windows, whose console is no place of the program's own"
#else
                   "when standard output is not a terminal"
#endif
                   "); the text also goes to standard output unless none")
        ->type_name("auto|terminal|window|none");
    app.add_option("--record", options.record,
                   "record the run as a replay file, for cascadium-capture --replay")
        ->type_name("FILE");
  };
  auto check = [&](const CLI::App& app) -> OptionRefusal {
    // Counting occurrences tells an option given with an empty value from one left out, so an
    // empty text is refused while an absent option keeps its default.
    if (app.count("--window") > 0) {
      if (!ReadSize(size, options.width, options.height)) {
        return {"--window must be WIDTHxHEIGHT in pixels, as 960x720 (got '" + Printable(size) +
                "')"};
      }
      // Runs only after ReadSize has succeeded, so both numbers are whole and unsigned here.
      // 320x240 passes and 319x240 does not.
      if (options.width < kMinimumWindowWidth || options.height < kMinimumWindowHeight) {
        return {"--window must be at least 320x240 (got '" + Printable(size) + "')"};
      }
    }
    // The default of 0 stands for the unthrottled loop, yet a typed --fps 0 is refused: the count
    // separates the two.
    if (app.count("--fps") > 0 && (options.fps < 1 || options.fps > kMaximumFps)) {
      return {"--fps must be 1 to 10000"};
    }
    // The range check above has already turned away a typed 0 or negative rate, so a rate above 0
    // here means a frame limit is in force.
    if (options.fps > 0 && options.vsync) return {"--fps and --vsync do not go together"};
    if (app.count("--screenshot-dir") > 0 && options.screenshotDir.empty()) {
      return {"--screenshot-dir needs a directory name (got an empty one)"};
    }
    if (app.count("--aspect") > 0) {
      if (aspect == "4:3") {
        options.shape.aspect = PictureAspect::kDisplay;
      } else if (aspect == "1:1") {
        options.shape.aspect = PictureAspect::kSquare;
      } else {
        return {"--aspect must be 4:3 or 1:1 (got '" + Printable(aspect) + "')"};
      }
    }
    if (app.count("--exit-screen") > 0) {
      static const std::map<std::string, ExitScreenPlace> kPlaces = {
          {"auto", ExitScreenPlace::kAuto},
          {"terminal", ExitScreenPlace::kTerminal},
          {"window", ExitScreenPlace::kWindow},
          {"none", ExitScreenPlace::kNone}};
      // The lookup is exact and case-sensitive, so "window" is found and "Window" is refused with
      // the list of valid words.
      auto place = kPlaces.find(exitScreen);
      if (place == kPlaces.end()) {
        return {"--exit-screen must be auto, terminal, window or none (got '" +
                Printable(exitScreen) + "')"};
      }
      options.exitScreen = place->second;
    }
    if (app.count("--record") > 0 && options.record.empty()) {
      return {"--record needs a file name (got an empty one)"};
    }
    // An empty refusal means that every option given was accepted.
    return {};
  };
  return RunOptions(text, argc, argv, declare, check);
}

}  // namespace cascadium
