// SPDX-License-Identifier: MIT
// What the programs and the capture tool share on their command lines: the one line a mistake
// gets, and printing the usage or the version on standard output, where a closed or full
// output is a failure the user is told about.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace cascadium {

// One line for a command line CLI11 refused: what is wrong, naming the option or argument,
// then a pointer to `program --help`. Without a newline.
std::string UsageErrorLine(std::string_view program, const CLI::App& app,
                           const CLI::ParseError& error);

// A mistake found after parsing (a value out of range, options that do not go together), in the
// same form: the reason, then the pointer to --help.
std::string UsageErrorLine(std::string_view program, std::string_view reason);

// Writes `text` to standard output; empty on success, otherwise the reason it could not be
// written, naming `what` ("the usage", "the version").
std::string PrintOnStandardOutput(std::string_view text, std::string_view what);

// The width of a terminal that --help must fit.
inline constexpr std::size_t kHelpColumns = 80;

// Every line of `text` longer than `width` broken at spaces into lines that fit (a word longer
// than the width stays whole on a line of its own). The lines a line becomes start where its
// text does: after its own indent, or, for a row of a table ("  Tab      show or hide ..."),
// where its second column does.
std::string WrapLines(std::string_view text, std::size_t width);

// Makes `app`'s --help fit kHelpColumns: its description, each option's and its footer.
void FitHelpToTerminal(CLI::App& app);

}  // namespace cascadium
