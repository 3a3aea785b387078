// SPDX-License-Identifier: MIT
// --help in an 80-column terminal: the long lines of the programs' usage broken at spaces, each
// going on where its text starts, and nothing of the text lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "editions/edition_profile.h"
#include "tests/scratch_dir.h"
#include "tests/spawn.h"
#include "kit/cli/command_line.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// A text, the width to break it at, and the exact result, line breaks included.
struct WrapCase {
  const char* name;
  std::string text;
  std::size_t width;
  std::string want;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapLinesCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapLinesCases, BreaksOnlyTheLinesTooLongAtSpaces) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(WrapLines(c.text, c.width), c.want);
}

// The width is a limit a line may reach: "one two three" is 13 long and stays whole at 13. At 9,
// "three four" would be 10, so four moves down. A wrapped line goes on under its text: after two
// spaces for an indented line, or under column 9 for the table, past "  Tab    ". An indent of 10
// in a width of 12 leaves too little room, so the rest starts at the left edge.
INSTANTIATE_TEST_SUITE_P(
    Lines, WrapLinesCases,
    ::testing::Values(
        WrapCase{"FitsAlready", "one two three", 13, "one two three"},
        WrapCase{"Paragraph", "one two three four", 9, "one two\nthree\nfour"},
        WrapCase{"AWordLongerThanTheWidthStaysWhole", "a abcdefghijk b", 5, "a\nabcdefghijk\nb"},
        WrapCase{"UnderItsIndent", "  one two three", 9, "  one two\n  three"},
        WrapCase{"UnderATablesSecondColumn", "  Tab    one two three", 20,
                 "  Tab    one two\n         three"},
        WrapCase{"AnIndentTooDeepGivesTheWholeWidth", "          one two", 12,
                 "          one\ntwo"},
        WrapCase{"LinesAndBlankLinesKept", "one two\n\nthree four five\n", 10,
                 "one two\n\nthree four\nfive\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs of spaces and line breaks as one space: the text as a reader takes it in.
std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  std::string words;
  while (in >> word) words += (words.empty() ? "" : " ") + word;
  return words;
}

// A program and what its --help must and must not say. The phrases are written with single spaces,
// because they are looked for in the text that Words gives.
struct ProgramHelp {
  std::string name;
  std::string program;
  std::vector<std::string> phrases;  // what the usage says, as words
  std::vector<std::string> absent;   // words it must not hold anywhere
};

void PrintTo(const ProgramHelp& c, std::ostream* os) { *os << c.name; }

class HelpInATerminal : public ::testing::TestWithParam<ProgramHelp> {};

TEST_P(HelpInATerminal, FitsEightyColumnsAndSaysItAll) {
  const ProgramHelp& c = GetParam();
  const ScratchDir scratch("help");
  const fs::path& dir = scratch.path;
  SpawnOptions options;
  // The output goes to a file, so the limit on line length has to hold without a terminal to give
  // its width.
  options.output = ChildOutput::kFile;
  options.outputFile = dir / "out";
  // The program has ended by the time its output is read, so the file is complete.
  ToolResult result = WaitForTool(StartTool(c.program, {"--help"}, dir / "err", options));
  std::ifstream in(options.outputFile);
  const std::string help((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(result.setupFailure, "");
  ASSERT_EQ(result.status, 0) << result.errors;
  std::istringstream lines(help);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    EXPECT_LE(line.size(), kHelpColumns) << "line " << number << ": " << line;
  }
  // An empty or cut-off help would pass the check on width, having no line too long. This asks for
  // more than 20 lines.
  EXPECT_GT(number, 20);
  for (const std::string& phrase : c.phrases) {
    // A phrase may be broken across lines at any of its spaces, so it is sought after the breaks
    // and indents have been turned back into single spaces.
    EXPECT_NE(Words(help).find(phrase), std::string::npos) << phrase << " in:\n" << help;
  }
  for (const std::string& word : c.absent) {
    // The spaces round both sides match whole words, including the first and the last: TEXT isn't
    // found inside a longer word such as CONTEXT.
    EXPECT_EQ((" " + Words(help) + " ").find(" " + word + " "), std::string::npos)
        << word << " in:\n" << help;
  }
}

// The capture tool is listed in any build. The editions' programs and the launcher join it when
// the build names the folder that holds them.
std::vector<ProgramHelp> Programs() {
  std::vector<ProgramHelp> programs = {
      {"Capture",
       CASCADIUM_CAPTURE_PATH,
       {"--replay FILE run a replay file, checked as it goes; it holds the clock, keys, frames and "
        "edition, so --clock, --keys, --frame-time, --edition and --frames are refused beside it",
        "--clock SECONDS time of day at start", "--frames N frames to run",
        "--frame-time SECONDS", "--png FILE", "--record FILE",
        "one line each as sha256sum prints them: buffer, screen, palette, particles, and text "
        "for a run ended by esc."},
       // The parser's own placeholders say nothing of what a value is.
       {"TEXT", "INT", "UINT", "FLOAT"}}};
#ifdef CASCADIUM_PROGRAM_DIR
  for (const EditionProfile* edition : AllEditions()) {
    const std::string program = "cascadium-" + std::string(edition->name);
    std::string name = "Window_" + std::string(edition->name);
    // The name becomes part of a test's name, where a dot isn't allowed: 1.4 gives Window_1_4,
    // while the program keeps its dot as cascadium-1.4.
    std::replace(name.begin(), name.end(), '.', '_');
    programs.push_back(
        {name, std::string(CASCADIUM_PROGRAM_DIR) + "/" + program,
         {"--fps N at most N frames a second, 1 to 10000 (default: as fast as the machine runs)",
          "--fps 70 shows the cascade at about the pace of the period's hardware.",
          "Esc leave (closing the window, and Ctrl+C in the terminal it was started from, leave "
          "the same way; Ctrl+C typed in the window is the PC's code 3, as on the original "
          "machine)"},
         {"TEXT", "INT", "UINT", "FLOAT"}});
  }
  // The launcher's help has to show its own --edition together with the usage of cascadium-1.4,
  // the edition it takes by default.
  programs.push_back({"Launcher",
                      std::string(CASCADIUM_PROGRAM_DIR) + "/cascadium",
                      {"--edition EDITION 1.4, 1.3, 1.2 or early (default 1.4)",
                       "Usage: cascadium-1.4 [OPTIONS]"},
                      {"TEXT", "INT", "UINT", "FLOAT"}});
#endif
  return programs;
}

INSTANTIATE_TEST_SUITE_P(Programs, HelpInATerminal, ::testing::ValuesIn(Programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cascadium
