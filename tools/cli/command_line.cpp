#include "tools/cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>

#include "tools/cli/message.h"

namespace cascadium {

std::string UsageErrorLine(std::string_view program, const CLI::App& app,
                           const CLI::ParseError& error) {
  std::string reason;
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !app.remaining().empty()) {
    const std::string& first = app.remaining().front();
    reason = (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unexpected argument '") +
             Shown(first) + "'";
  } else {
    // CLI11 spreads some messages over lines; the user gets them as one.
    reason = error.what();
    for (char& c : reason) {
      if (c == '\n') c = ' ';
    }
    reason = Shown(reason);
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

}  // namespace cascadium
