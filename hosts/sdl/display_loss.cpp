// SPDX-License-Identifier: MIT
#include "hosts/sdl/display_loss.h"

#ifndef _WIN32
#include <X11/Xlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace cascadium {

#ifdef _WIN32

// Windows' desktop is no server that can go away under a window: nothing to watch for.
void EndOnDisplayLoss(std::string_view) {}
void RemoveOnDisplayLoss(std::string_view) {}

#else
namespace {

// Xlib gives the handler nothing but the connection, so the line waits here, written once,
// before there is a connection that could break.
std::array<char, 128> lossLine{};
std::size_t lossLength = 0;
// A file to remove, NUL-terminated, or empty; its room is taken once, before it is needed.
std::array<char, 4096> removedFile{};

// Xlib calls this inside one of its own calls, on the thread that found the connection broken,
// with its locks held: nothing but plain system calls is safe here.
int DisplayWentAway(::Display*) {
  if (removedFile[0] != '\0') unlink(removedFile.data());
  ssize_t written = write(STDERR_FILENO, lossLine.data(), lossLength);
  static_cast<void>(written);  // with stderr gone too, there is no one left to tell
  _exit(1);
}

}  // namespace

void EndOnDisplayLoss(std::string_view program) {
  constexpr std::string_view kWhat = ": the display went away\n";
  const std::string line =
      std::string(program.substr(0, lossLine.size() - kWhat.size())) + std::string(kWhat);
  lossLength = line.size();
  std::copy_n(line.begin(), lossLength, lossLine.begin());
  // Xlib keeps one handler for every connection; XOpenDisplay installs its own only where
  // none is set yet, so SDL's connection gets this one.
  XSetIOErrorHandler(DisplayWentAway);
}

void RemoveOnDisplayLoss(std::string_view path) {
  if (path.size() >= removedFile.size()) return;  // no such name is made
  std::copy_n(path.begin(), path.size(), removedFile.begin());
  removedFile[path.size()] = '\0';
}

#endif

}  // namespace cascadium
