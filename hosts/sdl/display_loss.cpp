// SPDX-License-Identifier: MIT
#include "hosts/sdl/display_loss.h"

#include <SDL.h>

#ifndef _WIN32
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace cascadium {

#ifdef _WIN32

// Windows' desktop is no server that can go away under a window: nothing to watch for.
void EndOnDisplayLoss(std::string_view) {}
void RemoveOnDisplayLoss(std::string_view) {}
bool DisplayLost(SDL_Window*) { return false; }
void EndForDisplayLoss() { std::_Exit(1); }

#else
namespace {

// Xlib gives the handler nothing but the connection, so the line waits here, written once,
// before there is a connection that could break.
std::array<char, 128> lossLine{};
std::size_t lossLength = 0;
// A file to remove, NUL-terminated, or empty; its room is taken once, before it is needed.
std::array<char, 4096> removedFile{};

// Nothing but plain system calls: Xlib calls this inside one of its own calls, on the thread
// that found the connection broken, with its locks held.
[[noreturn]] void EndNow() {
  if (removedFile[0] != '\0') unlink(removedFile.data());
  ssize_t written = write(STDERR_FILENO, lossLine.data(), lossLength);
  static_cast<void>(written);  // with stderr gone too, there is no one left to tell
  _exit(1);
}

int DisplayWentAway(::Display*) {
  EndNow();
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

bool DisplayLost(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
    return false;
  }
  // libwayland is SDL's to load: it is looked up only where SDL has it loaded already, so the
  // programs need it no more than SDL does.
  void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  using GetError = int (*)(wl_display*);
  const auto getError = reinterpret_cast<GetError>(dlsym(library, "wl_display_get_error"));
  const bool lost = getError != nullptr && getError(info.info.wl.display) != 0;
  dlclose(library);
  return lost;
#else
  static_cast<void>(window);
  return false;
#endif
}

void EndForDisplayLoss() {
  EndNow();
}

#endif

}  // namespace cascadium
