// SPDX-License-Identifier: MIT
#include "kit/cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <memory>

#include "kit/cli/message.h"

namespace cascadium {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// CLI11's own words for the mistakes people make most, put as the rest of our messages are;
// anything else as CLI11 has it, on one line.
std::string Reworded(std::string_view message) {
  const size_t colon = message.find(": ");
  const std::string_view option = message.substr(0, colon);
  if (colon != std::string_view::npos && option.rfind("--", 0) == 0) {
    const std::string_view rest = message.substr(colon + 2);
    if (EndsWith(rest, " missing")) return Printable(option) + " needs a value";
    if (rest.rfind("At Most 1 required", 0) == 0) return Printable(option) + " is given more than once";
  }
  constexpr std::string_view kNotConverted = "Could not convert: ";
  if (message.rfind(kNotConverted, 0) == 0) {
    const std::string_view rest = message.substr(kNotConverted.size());
    const size_t equals = rest.find(" = ");
    if (equals != std::string_view::npos) {
      return Printable(rest.substr(0, equals)) + " needs a whole number (got '" +
             Printable(rest.substr(equals + 3)) + "')";
    }
  }
  return Printable(message);
}

}  // namespace

std::string UsageErrorLine(std::string_view program, const CLI::App& app,
                           const CLI::ParseError& error) {
  std::string reason;
  const std::vector<std::string> extras = app.remaining();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !extras.empty()) {
    const std::string& first = extras.front();
    reason = (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unexpected argument '") +
             Printable(first) + "'";
  } else {
    reason = Reworded(error.what());
  }
  return UsageErrorLine(program, reason);
}

std::string UsageErrorLine(std::string_view program, std::string_view reason) {
  return std::string(reason) + " (see " + std::string(program) + " --help)";
}

std::string PrintOnStandardOutput(std::string_view text, std::string_view what) {
  while (!text.empty()) {
    ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      return "cannot write " + std::string(what) + " on standard output: " +
             (written < 0 ? std::strerror(errno) : "nothing written");
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

namespace {

// Where a line's text goes on when it is broken: after the indent, or after the first gap of
// two spaces or more that follows some text, which is where a table's second column starts.
std::size_t HangingIndent(std::string_view line) {
  const std::size_t indent = line.find_first_not_of(' ');
  if (indent == std::string_view::npos) return 0;
  const std::size_t gap = line.find("  ", indent);
  if (gap == std::string_view::npos) return indent;
  const std::size_t column = line.find_first_not_of(' ', gap);
  return column == std::string_view::npos ? indent : column;
}

void WrapLine(std::string_view line, std::size_t width, std::string& out) {
  if (line.size() <= width) {
    out += line;
    return;
  }
  const std::size_t hang = HangingIndent(line);
  // An indent that leaves less than half the width for words gives them the whole width.
  const std::string indent(hang * 2 > width ? 0 : hang, ' ');
  std::string current(line.substr(0, hang));
  bool wordsOnLine = false;
  std::string_view rest = line.substr(hang);
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::string_view word = rest.substr(0, rest.find(' '));
    rest.remove_prefix(word.size());
    if (wordsOnLine && current.size() + 1 + word.size() > width) {
      out += current;
      out += '\n';
      current = indent;
      wordsOnLine = false;
    }
    if (wordsOnLine) current += ' ';
    current += word;
    wordsOnLine = true;
  }
  out += current;
}

class FittingFormatter final : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App* app) const override {
    return WrapLines(CLI::Formatter::make_description(app), kHelpColumns);
  }
  // CLI11 starts each of the description's lines at the column it keeps for them.
  std::string make_option_desc(const CLI::Option* option) const override {
    return WrapLines(CLI::Formatter::make_option_desc(option), kHelpColumns - get_column_width());
  }
  std::string make_footer(const CLI::App* app) const override {
    return WrapLines(CLI::Formatter::make_footer(app), kHelpColumns);
  }
};

}  // namespace

std::string WrapLines(std::string_view text, std::size_t width) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    WrapLine(text.substr(0, end), width, out);
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

void FitHelpToTerminal(CLI::App& app) {
  app.formatter(std::make_shared<FittingFormatter>());
}

}  // namespace cascadium
