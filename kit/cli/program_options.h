// SPDX-License-Identifier: MIT
// A program's command line, parsed in one place: the program only declares its options and
// checks what they were given; --help, --version and the one-line refusal are the same for
// every program.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}  // namespace CLI

namespace cascadium {

// What a program says about itself.
struct ProgramText {
  std::string program;      // "cascadium-1.4": the name in the usage and in every refusal
  std::string description;  // the usage's first paragraph
  std::string footer;       // after the options; a paragraph a line, broken to fit
  std::string version;      // what --version prints, with its line break
  std::string versionHelp;  // how the usage describes --version
};

// Why the options given cannot run.
struct OptionRefusal {
  std::string reason;  // empty: the options are accepted
  // The refusal names `program --help` after the reason: true for a mistake on the command
  // line, false for what no other command line would change (a build without a feature).
  bool pointsToHelp = true;
};

// Adds the program's options to `app`, each bound to where its value goes.
using DeclareOptions = std::function<void(CLI::App& app)>;
// Looks at what the parse left: values out of range, options that do not go together.
using CheckOptions = std::function<OptionRefusal(const CLI::App& app)>;

struct OptionsOutcome {
  bool ok = false;
  bool informationShown = false;  // --help or --version printed; nothing else to do
  std::string error;              // one line for stderr when !ok, without the program's name
};

// Parses argv (argv[0] the program) with the options `declare` adds. --help and --version are
// printed on standard output (a failure to print them is an error); a command line that
// cannot be parsed, or that `check` refuses, gives the one line of the refusal.
OptionsOutcome RunOptions(const ProgramText& text, int argc, const char* const* argv,
                          const DeclareOptions& declare, const CheckOptions& check);

// What --version prints for a program carrying every edition, with its line break:
// "NAME VERSION (editions 1.4, 1.3, ...)".
std::string VersionText(std::string_view program);

// The exit status of a program whose options were refused.
inline constexpr int kRefusedOptionsStatus = 2;

// What main does once the options are parsed: nothing (nullopt) when the program goes on;
// otherwise the status to end with, 0 after --help or --version, kRefusedOptionsStatus after
// the refusal, said on `errors` as "<program>: <line>".
std::optional<int> EndAfterOptions(std::string_view program, const OptionsOutcome& outcome,
                                   std::ostream& errors);

}  // namespace cascadium
