// SPDX-License-Identifier: MIT
#include "kit/cli/program_options.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cascadium/version.h"
#include "editions/edition_profile.h"
#include "kit/cli/command_line.h"

namespace cascadium {

// Runs the command line common to the programs: the caller declares its options, CLI11 parses
// argv, and the caller then checks the values. The outcome is a refusal, help or version text
// already printed, or leave to go on, which EndAfterOptions turns into an exit status or nothing.
OptionsOutcome RunOptions(const ProgramText& text, int argc, const char* const* argv,
                          const DeclareOptions& declare, const CheckOptions& check) {
  CLI::App app{text.description};
  app.name(text.program);
  app.footer(text.footer);
  FitHelpToTerminal(app);
  // The text itself is printed below, where a failure to print it can be told.
  app.set_version_flag("--version", "", text.versionHelp);
  if (declare) declare(app);

  OptionsOutcome outcome;
  // A failed write leaves its reason in error and ok false, so help that could not be printed ends
  // as a refusal does.
  auto printed = [&](std::string_view shown, std::string_view what) {
    outcome.error = PrintOnStandardOutput(shown, what);
    outcome.ok = outcome.informationShown = outcome.error.empty();
    return outcome;
  };
  try {
    // CLI11 throws for --help and --version too, with types derived from ParseError, so their
    // handlers must come before the general one.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return printed(app.help(), "the usage");
  } catch (const CLI::CallForVersion&) {
    return printed(text.version, "the version");
  } catch (const CLI::ParseError& e) {
    outcome.error = UsageErrorLine(text.program, app, e);
    return outcome;
  }
  if (check) {
    const OptionRefusal refusal = check(app);
    if (!refusal.reason.empty()) {
      outcome.error = refusal.pointsToHelp ? UsageErrorLine(text.program, refusal.reason)
                                           : refusal.reason;
      return outcome;
    }
  }
  outcome.ok = true;
  return outcome;
}

std::optional<int> EndAfterOptions(std::string_view program, const OptionsOutcome& outcome,
                                   std::ostream& errors) {
  if (!outcome.ok) {
    errors << program << ": " << outcome.error << '\n';
    return kRefusedOptionsStatus;
  }
  if (outcome.informationShown) return 0;
  return std::nullopt;
}

std::string VersionText(std::string_view program) {
  std::string text = std::string(program) + " " + std::string(kProjectVersion) + " (editions";
  // A space goes before the first name and a comma before later ones: editions A and B give
  // "(editions A, B)".
  const char* separator = " ";
  for (const EditionProfile* edition : AllEditions()) {
    text += separator + std::string(edition->name);
    separator = ", ";
  }
  return text + ")\n";
}

}  // namespace cascadium
