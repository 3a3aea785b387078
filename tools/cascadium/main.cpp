// SPDX-License-Identifier: MIT
// cascadium: the demo in a window, one edition chosen by name. It runs the edition's own
// program, cascadium-EDITION, from the folder it stands in, with the other arguments as given,
// so the options, keys, exit screen and exit status are that program's:
//
//   cascadium [--edition 1.4|1.3|1.2|early] [window options]
//
// 1.4 unless --edition names another. --help says what cascadium adds, then shows the
// edition's own --help. An unknown edition, or one this installation does not hold, is said in
// one line: status 2 for the first, 1 for the second.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition_profile.h"
#include "kit/cli/message.h"

namespace {

constexpr int kRefusedStatus = 2;
constexpr int kCannotRunStatus = 1;

void Say(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<size_t>(written));
  }
}

// Writes all of `text` to standard output; false if it could not.
bool Print(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The folder this program was started from, with its closing slash; empty if unknown.
std::string OwnFolder() {
  std::vector<char> path(4096);
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  std::string self(path.data(), static_cast<size_t>(length));
  return self.substr(0, self.rfind('/') + 1);
}

std::string Usage(std::string_view edition) {
  const std::string names = cascadium::EditionNameList("or");
  return "Usage: cascadium [--edition EDITION] [OPTIONS]\n\n"
         "Runs one edition of the demo in a window, as the edition's own program\n"
         "cascadium-EDITION runs it: the same options, keys and exit.\n\n"
         "Options:\n"
         "  --edition EDITION           " + names + " (default " +
         std::string(cascadium::AllEditions().front()->name) + ")\n\n"
         "The options and keys of cascadium-" + std::string(edition) + ", which cascadium takes "
         "as they are:\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  const cascadium::EditionProfile* edition = cascadium::AllEditions().front();
  std::vector<std::string> passed;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::string name;
    if (argument == "--edition") {
      if (i + 1 >= argc) {
        Say("cascadium: --edition needs a value (see cascadium --help)\n");
        return kRefusedStatus;
      }
      name = argv[++i];
    } else if (argument.rfind("--edition=", 0) == 0) {
      name = std::string(argument.substr(std::strlen("--edition=")));
    } else {
      if (argument == "--help" || argument == "-h") help = true;
      passed.emplace_back(argument);
      continue;
    }
    edition = cascadium::FindEdition(name);
    if (edition == nullptr) {
      Say("cascadium: --edition must be " + cascadium::EditionNameList("or") + " (got '" +
          cascadium::Printable(name) + "') (see cascadium --help)\n");
      return kRefusedStatus;
    }
  }
  const std::string program = "cascadium-" + std::string(edition->name);
  const std::string path = OwnFolder() + program;
  if (help && !Print(Usage(edition->name))) {
    Say("cascadium: cannot print the help: " + std::string(std::strerror(errno)) + "\n");
    return kCannotRunStatus;
  }
  std::vector<char*> arguments;
  arguments.push_back(const_cast<char*>(path.c_str()));
  for (std::string& argument : passed) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  execv(path.c_str(), arguments.data());
  Say("cascadium: cannot run edition " + std::string(edition->name) + ": " +
      cascadium::Printable(path) + ": " + std::strerror(errno) + "\n");
  return kCannotRunStatus;
}
