/*
 * Turns a refused command line into one line of text, and writes text such as the usage to
 * standard output. A CLI11 error is first reduced to a reason, from the leftover arguments or from
 * the exception's message, and the second UsageErrorLine adds the pointer to --help. Errors come
 * back as strings for the caller to show; from the printing function an empty string means
 * success.
 */
#include "tools/cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>

#include "tools/cli/message.h"

namespace cascadium {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// CLI11's own words for the mistakes people make most, put as the rest of our messages are;
// anything else as CLI11 has it, on one line.
std::string Reworded(std::string_view message) {
  // "--scale: 1 required INT missing" becomes "--scale needs a value"; without a colon, substr
  // takes the whole message.
  const size_t colon = message.find(": ");
  const std::string_view option = message.substr(0, colon);
  if (colon != std::string_view::npos && option.rfind("--", 0) == 0) {
    const std::string_view rest = message.substr(colon + 2);
    if (EndsWith(rest, " missing")) return Printable(option) + " needs a value";
    if (rest.rfind("At Most 1 required", 0) == 0) return Printable(option) + " is given more than once";
  }
  constexpr std::string_view kNotConverted = "Could not convert: ";
  if (message.rfind(kNotConverted, 0) == 0) {
    // "Could not convert: --scale = two" becomes "--scale needs a whole number (got 'two')".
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
    // A lone "-" counts as an argument, not an option.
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
      // A return of 0 sets no errno, so it has words of its own.
      return "cannot write " + std::string(what) + " on standard output: " +
             (written < 0 ? std::strerror(errno) : "nothing written");
    }
    // write may take part of the text; the loop goes on with the rest.
    text.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

}  // namespace cascadium
