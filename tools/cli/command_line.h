// What the programs and the capture tool share on their command lines: the one line a mistake
// gets, and printing the usage or the version on standard output, where a closed or full
// output is a failure the user is told about.
#pragma once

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

}  // namespace cascadium
