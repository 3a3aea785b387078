// SPDX-License-Identifier: MIT
// The one option runner every program parses its command line with, held to a toy program's
// options: what --help and --version print, and the one line each mistake gets.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "cascadium/version.h"
#include "kit/cli/program_options.h"

namespace cascadium {
namespace {

// The toy: a level from 1 to 5 checked after the parse, and a flag this "build" lacks.
struct Toy {
  // The default lies outside 1 to 5, so a parse that never saw --level can be told from one that
  // took a valid value.
  int level = 0;
  bool fancy = false;
};

// The footer and the version carry their own line ends; the Version case expects its text on
// standard output exactly as written here.
ProgramText ToyText() {
  ProgramText text;
  text.program = "toy";
  text.description = "Does toy things.";
  text.footer = "The toy's footer.\n";
  text.version = "toy 9.9 (a toy)\n";
  text.versionHelp = "print the toy's version and exit";
  return text;
}

// The outcome, the bound values and the captured text of one run, kept together so that a case can
// check all three.
struct Parsed {
  OptionsOutcome outcome;
  Toy toy;
  std::string printed;  // what went to standard output
};

// Runs the toy's options with standard output taken into a temporary file.
Parsed ParseToy(const std::vector<std::string>& args) {
  // The pointers lead into the strings of args, which the caller keeps alive for the whole call;
  // argv[0] is the program name that a parser skips.
  std::vector<const char*> argv = {"toy"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Parsed parsed;
  std::FILE* capture = std::tmpfile();
  EXPECT_NE(capture, nullptr);
  // Text still buffered from before would otherwise be written into the temporary file and turn up
  // in printed.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  // The swap is made on the descriptor, not on the stream, so it catches the output whichever
  // library writes it.
  dup2(fileno(capture), STDOUT_FILENO);
  parsed.outcome = RunOptions(
      ToyText(), static_cast<int>(argv.size()), argv.data(),
      [&](CLI::App& app) {
        // CLI11 keeps a reference to the variable it fills, so parsed must stay in place until
        // RunOptions has returned.
        app.add_option("--level", parsed.toy.level, "how much, 1 to 5")->type_name("N");
        app.add_flag("--fancy", parsed.toy.fancy, "the fancy way");
      },
      [&](const CLI::App& app) -> OptionRefusal {
        // The count keeps an absent option from being refused for its default: with no arguments
        // level is 0 and passes, while a given --level 9 is refused.
        if (app.count("--level") > 0 && (parsed.toy.level < 1 || parsed.toy.level > 5)) {
          return {"--level must be 1 to 5"};
        }
        // The false leaves out the closing "(see toy --help)", as the RefusedWithoutThePointer
        // case expects.
        if (parsed.toy.fancy) return {"--fancy: this build has no fancy way", false};
        return {};
      });
  // Nothing is flushed here, so printed holds only what had left the stream's buffer by the time
  // RunOptions returned.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  // The duplicated descriptor shares its file position with capture, which therefore stands at the
  // end of what was written.
  std::rewind(capture);
  // An int holds EOF apart from each byte value, so a byte of 0xFF does not end the loop.
  for (int c; (c = std::fgetc(capture)) != EOF;) parsed.printed += static_cast<char>(c);
  std::fclose(capture);
  return parsed;
}

struct OptionsCase {
  // It becomes part of the test's name, so it must be unique in the suite and hold only letters,
  // digits or underscores.
  const char* name;
  std::vector<std::string> args;
  bool ok;
  bool informationShown;
  std::string error;    // the whole line, when refused
  std::string printed;  // exactly what standard output got
  int level;            // where the value went, when accepted
};
// GoogleTest finds this by argument-dependent lookup and shows the name in place of the raw bytes
// of the struct.
void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class ToyOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ToyOptions, ParseAsEveryProgramDoes) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "a WebAssembly program under node cannot move its own standard output";
#endif
  const OptionsCase& c = GetParam();
  const Parsed parsed = ParseToy(c.args);
  EXPECT_EQ(parsed.outcome.ok, c.ok);
  EXPECT_EQ(parsed.outcome.informationShown, c.informationShown);
  EXPECT_EQ(parsed.outcome.error, c.error);
  EXPECT_EQ(parsed.printed, c.printed);
  // After a refusal or a --version the level means nothing, so the 0 in those rows is only a
  // filler.
  if (c.ok && !c.informationShown) {
    EXPECT_EQ(parsed.toy.level, c.level);
  }
}

// Two rows pin down an order. VersionBeforeAMistake expects the version and success although an
// unknown option follows it. MistakeNotCheckedFurther gives both a level of 9 and an unknown
// option, and expects only the parser's complaint, so the check must not speak after a failed
// parse.
INSTANTIATE_TEST_SUITE_P(
    Runner, ToyOptions,
    ::testing::Values(
        OptionsCase{"Accepted", {"--level", "3"}, true, false, "", "", 3},
        OptionsCase{"NothingGiven", {}, true, false, "", "", 0},
        OptionsCase{"Version", {"--version"}, true, true, "", "toy 9.9 (a toy)\n", 0},
        OptionsCase{"VersionBeforeAMistake", {"--version", "--bogus"}, true, true, "",
                    "toy 9.9 (a toy)\n", 0},
        OptionsCase{"UnknownOption", {"--bogus"}, false, false,
                    "unknown option '--bogus' (see toy --help)", "", 0},
        OptionsCase{"StrayArgument", {"stray"}, false, false,
                    "unexpected argument 'stray' (see toy --help)", "", 0},
        OptionsCase{"MissingValue", {"--level"}, false, false,
                    "--level needs a value (see toy --help)", "", 0},
        OptionsCase{"NotANumber", {"--level", "x"}, false, false,
                    "--level needs a whole number (got 'x') (see toy --help)", "", 0},
        OptionsCase{"GivenTwice", {"--level", "1", "--level", "2"}, false, false,
                    "--level is given more than once (see toy --help)", "", 0},
        OptionsCase{"RefusedByTheCheck", {"--level", "9"}, false, false,
                    "--level must be 1 to 5 (see toy --help)", "", 0},
        OptionsCase{"RefusedWithoutThePointer", {"--fancy"}, false, false,
                    "--fancy: this build has no fancy way", "", 0},
        OptionsCase{"MistakeNotCheckedFurther", {"--level", "9", "--bogus"}, false, false,
                    "unknown option '--bogus' (see toy --help)", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToyOptionsHelp, ShowsDescriptionOptionsAndFooterInThatOrder) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "a WebAssembly program under node cannot move its own standard output";
#endif
  const Parsed parsed = ParseToy({"--help"});
  ASSERT_TRUE(parsed.outcome.ok);
  ASSERT_TRUE(parsed.outcome.informationShown);
  const std::string& help = parsed.printed;
  const size_t description = help.find("Does toy things.");
  const size_t version = help.find("print the toy's version and exit");
  const size_t level = help.find("--level N");
  const size_t footer = help.find("The toy's footer.");
  // A text not found gives npos, the largest size_t, which could satisfy a less-than below; hence
  // each place is asserted before the order is compared.
  ASSERT_NE(description, std::string::npos) << help;
  ASSERT_NE(version, std::string::npos) << help;
  ASSERT_NE(level, std::string::npos) << help;
  ASSERT_NE(footer, std::string::npos) << help;
  EXPECT_LT(description, version);
  EXPECT_LT(version, level);
  EXPECT_LT(level, footer);
}

// Standard output that cannot be written (closed, here read-only) is a failure the user hears
// of, not a silent success.
TEST(ToyOptionsHelp, AnOutputThatTakesNothingIsAnError) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "a WebAssembly program under node cannot move its own standard output";
#endif
  struct Case {
    const char* arg;
    const char* what;
  };
  for (const Case& c : {Case{"--help", "the usage"}, Case{"--version", "the version"}}) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int readOnly = open("/dev/null", O_RDONLY);
    // Descriptor 1 is now open for reading only, so a write to it fails, whatever the device
    // behind it.
    dup2(readOnly, STDOUT_FILENO);
    const char* argv[] = {"toy", c.arg};
    // With no callbacks the toy adds no options and no check; --help and --version have to work
    // without them.
    const OptionsOutcome outcome = RunOptions(ToyText(), 2, argv, nullptr, nullptr);
    // Standard output comes back before the expectations, so that their failure messages can be
    // seen.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(readOnly);
    EXPECT_FALSE(outcome.ok) << c.arg;
    EXPECT_FALSE(outcome.informationShown) << c.arg;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the system's reason after the colon open.
    EXPECT_EQ(outcome.error.rfind("cannot write " + std::string(c.what) + " on standard output: ", 0),
              0u)
        << outcome.error;
  }
}

// The capture tool's and the hack's --version: the program, the project's version, and every
// edition it carries, the reference edition first.
TEST(VersionText, NamesTheProgramAndEveryEdition) {
  // The version comes from the header and may change freely, but the editions are spelled out, so
  // a new one has to be added here too.
  EXPECT_EQ(VersionText("toy"),
            "toy " + std::string(kProjectVersion) + " (editions 1.4, 1.3, 1.2, early)\n");
}

}  // namespace
}  // namespace cascadium
