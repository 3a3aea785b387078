// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/headless/headless_demo.h"
#include "kit/present/terminal_text.h"
#include "platform/text.h"
#include "shell/demo.h"
#include "shell/exit_screen.h"

namespace cascadium {
namespace {

// Checks RenderTextScreen, which turns a TextState into one string of plain text or of text with
// terminal escapes, by comparing whole strings. The screens come from a short headless run or are
// printed through the platform's text calls into a fresh Display. Those calls build on each other:
// mode and width come first, then cursor and colours, then the text, because a change of width
// homes the cursor and a colour pair applies to what is printed after it.
const std::string kTitleBar = " CASCADIUM v.1.4" + std::string(64, ' ');

// The exit screen as the program leaves it after a short run with the overlay on.
TextState ExitScreen() {
  HeadlessDemo run(kEdition14, 3'600'000, 20'000'000,
                   {{1, OrdinaryKey(kTabCode)}, {2, OrdinaryKey(kPlusCode)},
                    {6, OrdinaryKey(kEscCode)}});
  run.Frames(6);
  // The return value is a copy of the text state, so it outlasts the local `run`.
  return run.demo->platform.display.text;
}

TEST(TerminalText, PlainIsTheSevenLinesWithoutEscapesOrTrailingBlanks) {
  // The title bar loses its 64 padding blanks here, while the two empty rows remain as bare
  // newlines: seven rows, seven newlines.
  const std::string want = std::string(" CASCADIUM v.1.4\n") + "\n" + std::string(kCopyrightLine) +
                           "\n\n" + std::string(kAuthorLine) + "\n" + std::string(kEmailLine) +
                           "\n" + std::string(kWebLine) + "\n";
  EXPECT_EQ(RenderTextScreen(ExitScreen(), TextOutput::kPlain), want);
}

// What the terminal is sent first: back to the first column, and the line cleared.
const std::string kClearedLine = "\r\x1b[K";

TEST(TerminalText, TerminalShowsTheBarYellowOnBlueAcrossAllEightyColumns) {
  // Yellow is bright brown: 93; blue background 44; white 97 on black 40. Light grey on black,
  // the default pair, is the terminal's own colours: no escape at all.
  const std::string want = kClearedLine + "\x1b[0;93;44m" + kTitleBar + "\x1b[0m\n" + "\n" +
                           "\x1b[0;97;40m" + std::string(kCopyrightLine) + "\x1b[0m\n" + "\n" +
                           std::string(kAuthorLine) + "\n" + std::string(kEmailLine) + "\n" +
                           std::string(kWebLine) + "\n" + "\x1b[0m\x1b[?25h";
  // Blanks on blue are visible, so the bar keeps its full width, 16 characters and 64 blanks. The
  // reset stands before the newline to keep the blue from running on into the next line.
  EXPECT_EQ(RenderTextScreen(ExitScreen(), TextOutput::kTerminal), want);
}

// A blank 80-column text screen with one line printed at `row` in `foreground` on `background`.
TextState OneLine(int row, const char* text, int foreground, int background) {
  Display display;
  EnterTextMode(display);
  SetTextWidth(display, 80);
  // This has to follow SetTextWidth: switching from 40 to 80 columns puts the cursor back at row
  // 1, column 1, and `row` would be lost.
  SetTextCursor(display, row, 1);
  SetColours(display, foreground, background);
  PrintLine(display, text);
  return display.text;
}

// An empty `colours` means the terminal's own pair, for which the test expects no closing reset
// either.
struct ColourCase {
  int foreground;
  int background;
  const char* colours;  // the SGR sequence the cell must open with
};

class TerminalColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TerminalColours, MapThePcColoursOntoAnsi) {
  const ColourCase c = GetParam();
  const std::string colours = c.colours;
  std::string want = kClearedLine + colours + "Ab" + (colours.empty() ? "" : "\x1b[0m") +
                     "\n\x1b[0m\x1b[?25h";
  EXPECT_EQ(RenderTextScreen(OneLine(1, "Ab", c.foreground, c.background), TextOutput::kTerminal),
            want);
}

// PC colours count blue as 1 and red as 4, ANSI the other way round, so 1 becomes 34, 4 becomes
// 31, 3 becomes 36 and 6 becomes 33. Foregrounds 8 to 15 use the bright codes from 90: 12 is 8 +
// 4, hence 91. For 30, taking off 16 leaves 14, which gives 93 with the blink code 5 before it.
INSTANTIATE_TEST_SUITE_P(
    AllSixteen, TerminalColours,
    ::testing::Values(ColourCase{0, 7, "\x1b[0;30;47m"}, ColourCase{1, 0, "\x1b[0;34;40m"},
                      ColourCase{2, 0, "\x1b[0;32;40m"}, ColourCase{3, 0, "\x1b[0;36;40m"},
                      ColourCase{4, 0, "\x1b[0;31;40m"}, ColourCase{5, 0, "\x1b[0;35;40m"},
                      ColourCase{6, 0, "\x1b[0;33;40m"}, ColourCase{7, 0, ""}, ColourCase{7, 1, "\x1b[0;37;44m"},
                      ColourCase{0, 0, "\x1b[0;30;40m"},
                      ColourCase{8, 0, "\x1b[0;90;40m"}, ColourCase{9, 0, "\x1b[0;94;40m"},
                      ColourCase{10, 0, "\x1b[0;92;40m"}, ColourCase{11, 0, "\x1b[0;96;40m"},
                      ColourCase{12, 0, "\x1b[0;91;40m"}, ColourCase{13, 0, "\x1b[0;95;40m"},
                      ColourCase{14, 0, "\x1b[0;93;40m"}, ColourCase{15, 1, "\x1b[0;97;44m"},
                      ColourCase{15, 2, "\x1b[0;97;42m"}, ColourCase{15, 3, "\x1b[0;97;46m"},
                      ColourCase{15, 4, "\x1b[0;97;41m"}, ColourCase{15, 5, "\x1b[0;97;45m"},
                      ColourCase{15, 6, "\x1b[0;97;43m"},
                      // a foreground of 16 or more blinks
                      ColourCase{30, 1, "\x1b[0;5;93;44m"}),
    [](const auto& info) {
      return "Fg" + std::to_string(info.param.foreground) + "Bg" +
             std::to_string(info.param.background);
    });

// Leading blanks are part of the layout and stay; the two after "low" are dropped in both outputs,
// since blanks on the default background show nothing.
TEST(TerminalText, PrintsEveryRowUpToTheLastThatHoldsSomething) {
  // Nothing before row 4 and nothing after it: three empty lines, then the text.
  TextState text = OneLine(4, "  low  ", 7, 0);
  EXPECT_EQ(RenderTextScreen(text, TextOutput::kPlain), "\n\n\n  low\n");
  EXPECT_EQ(RenderTextScreen(text, TextOutput::kTerminal),
            kClearedLine + "\n\n\n  low\n\x1b[0m\x1b[?25h");
}

// Even with no rows to print, the terminal still gets the line clear at the start and the reset
// and cursor-on sequence at the end.
TEST(TerminalText, ABlankScreenPrintsNoLines) {
  Display display;
  EnterTextMode(display);
  SetTextWidth(display, 80);
  EXPECT_EQ(RenderTextScreen(display.text, TextOutput::kPlain), "");
  EXPECT_EQ(RenderTextScreen(display.text, TextOutput::kTerminal),
            kClearedLine + "\x1b[0m\x1b[?25h");
}

TEST(TerminalText, ColourChangesWithinARowAreMarkedWhereTheyHappen) {
  Display display;
  EnterTextMode(display);
  SetTextWidth(display, 80);
  SetColours(display, 14, 1);
  PrintLine(display, std::string(78, 'x') + "yz");  // fills row 1 exactly
  // The full row moved the cursor to row 2, so it is put back to overprint columns 79 and 80. Each
  // colour sequence begins with 0, which resets the old pair, so no separate reset is expected
  // between the two runs.
  SetTextCursor(display, 1, 79);
  SetColours(display, 12, 0);
  PrintLine(display, "yz");
  EXPECT_EQ(RenderTextScreen(display.text, TextOutput::kTerminal),
            kClearedLine + "\x1b[0;93;44m" + std::string(78, 'x') +
                "\x1b[0;91;40myz\x1b[0m\n\x1b[0m\x1b[?25h");
  EXPECT_EQ(RenderTextScreen(display.text, TextOutput::kPlain), std::string(78, 'x') + "yz\n");
}

TEST(TerminalText, TheDefaultPairWithinARowGoesBackToTheTerminalsColours) {
  Display display;
  EnterTextMode(display);
  SetTextWidth(display, 80);
  SetColours(display, 14, 1);
  PrintLine(display, "xx");
  // PrintLine ended the row, so the cursor returns to the cell after "xx". The default pair in
  // columns 3 and 4 is reached by a bare reset, and "zz" then opens its own colours.
  SetTextCursor(display, 1, 3);
  SetColours(display, 7, 0);
  PrintLine(display, "yy");
  SetTextCursor(display, 1, 5);
  SetColours(display, 15, 0);
  PrintLine(display, "zz");
  EXPECT_EQ(RenderTextScreen(display.text, TextOutput::kTerminal),
            kClearedLine + "\x1b[0;93;44mxx\x1b[0myy\x1b[0;97;40mzz\x1b[0m\n\x1b[0m\x1b[?25h");
}

}  // namespace
}  // namespace cascadium
