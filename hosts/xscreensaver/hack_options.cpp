// SPDX-License-Identifier: MIT
#include "hosts/xscreensaver/hack_options.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "kit/cli/message.h"

namespace cascadium {

// Turns the command line and the screensaver's window variable into HackOptions, and those into
// the keys that set the demo up. ParseHackOptions hands RunOptions two callbacks: one binds the
// options to variables, the other runs once parsing has succeeded, checks ranges and settles the
// edition and the window. Both sources of a window id go through ReadWindowId, so they obey the
// same rules.
std::optional<uint64_t> ReadWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // The length counts digits after any 0x, and 16 digits fit in 64 bits in either base, so the
  // conversion below cannot overflow. A bare "0x" keeps its prefix and is refused at the x.
  if (text.empty() || text.size() > 16 || text[0] == '+' || text[0] == '-') return std::nullopt;
  uint64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  // Text left over refuses the whole id, so 12ab is not read as 12. Zero is no window in X.
  if (error != std::errc{} || end != text.data() + text.size() || id == 0) return std::nullopt;
  // X resource ids have 29 bits.
  if (id > 0x1FFFFFFF) return std::nullopt;
  return id;
}

OptionsOutcome ParseHackOptions(int argc, const char* const* argv, const char* screensaverWindow,
                                HackOptions& options) {
  ProgramText text;
  text.program = std::string(kHackProgram);
  text.description =
      "Cascadium as an XScreenSaver hack: the glowing particle cascade drawn in the window "
      "XScreenSaver gives it (XSCREENSAVER_WINDOW), in a window named by --window-id, or on "
      "the root window with --root, at the window's size in the display's 4:3 shape. It runs "
      "until SIGTERM or SIGINT, and then ends at once, quietly.";
  text.footer =
      "Choose Cascadium in XScreenSaver's settings (xscreensaver-settings); its dialog sets the "
      "options above.\n";
  text.version = VersionText(kHackProgram);
  text.versionHelp = "print the program, its editions and version, and exit";
  // Holds the default before parsing, so the help text can name it and a run without --edition
  // looks it up like a typed one.
  std::string editionText(AllEditions().front()->name);
  std::string windowText;
  auto declare = [&](CLI::App& app) {
    app.add_option("--edition", editionText,
                   EditionNameList("or") + " (default " + editionText + ")");
    app.add_option("--particles", options.particles,
                   "particles at the start, 50 to 4000 in steps of 50, within the edition's "
                   "range (default: the edition's own)")
        ->type_name("N");
    app.add_flag("--smooth", options.smooth,
                 "smooth (sub-pixel) deposit, where the edition has it");
    app.add_flag("--overlay", options.overlay, "show the particle count and frames per second");
    app.add_option("--fps", options.fps,
                   "N frames a second, 1 to 1000 (default: one per display refresh)")
        ->type_name("N");
    app.add_flag("--root", options.root, "draw on the root window");
    app.add_option("--window-id", windowText, "draw in the X window with this id")->type_name("ID");
  };
  auto check = [&](const CLI::App& app) -> OptionRefusal {
    options.edition = FindEdition(editionText);
    if (options.edition == nullptr) {
      return {"--edition must be " + EditionNameList("or") + " (got '" + Printable(editionText) +
              "')"};
    }
    // Leaving the option out keeps particles at 0, the edition's own count; only the option's
    // presence tells that from a typed 0, which is refused.
    if (app.count("--particles") > 0 &&
        (options.particles < kHackMinimumParticles || options.particles > kHackMaximumParticles)) {
      return {"--particles must be 50 to 4000"};
    }
    if (app.count("--fps") > 0 && (options.fps < 1 || options.fps > kHackMaximumFps)) {
      return {"--fps must be 1 to 1000"};
    }
    if (app.count("--window-id") > 0) {
      options.windowId = ReadWindowId(windowText);
      if (!options.windowId) {
        return {"--window-id must be a window id, as 12345 or 0x3000007 (got '" +
                Printable(windowText) + "')"};
      }
    } else if (screensaverWindow != nullptr && *screensaverWindow != '\0') {
      options.windowId = ReadWindowId(screensaverWindow);
      if (!options.windowId) {
        // The mistake is in the environment, not on the command line, so this refusal omits the
        // pointer to --help.
        return {
            "XSCREENSAVER_WINDOW must be a window id (got '" + Printable(screensaverWindow) + "')",
            false};
      }
    }
    // --root matters only without an id: one from either source takes precedence, since the host
    // draws on the root window just when windowId is empty.
    if (!options.windowId && !options.root) {
      return {
          "no window to draw in: give --window-id ID or --root, or let XScreenSaver start "
          "it"};
    }
    return {};
  };
  return RunOptions(text, argc, argv, declare, check);
}

// The frame rate and the window are left out, as they go to the host and not to the demo as keys.
std::vector<KeyText> StartingKeys(const HackOptions& options) {
  SaverSettings settings;
  settings.edition = options.edition;
  settings.particles = options.particles;
  settings.smooth = options.smooth;
  settings.overlay = options.overlay;
  return StartingKeys(settings);
}

}  // namespace cascadium
