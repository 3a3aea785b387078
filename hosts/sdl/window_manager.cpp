// SPDX-License-Identifier: MIT
#include "hosts/sdl/window_manager.h"

#ifndef _WIN32
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <vector>

namespace cascadium {

#ifdef _WIN32

// Windows makes any window fullscreen itself.
bool ManagerMakesFullscreen(SDL_Window*) { return true; }

#else
namespace {

// The answer to asking about a window that has gone is an error event, which would otherwise
// reach SDL's handler and through it Xlib's, which ends the program.
int IgnoreError(::Display*, XErrorEvent*) {
  return 0;
}

// A property of 32-bit items of `type`; empty when the window or the property is not there.
std::vector<unsigned long> Property(::Display* display, ::Window window, Atom name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands 32-bit items over as longs.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    if (actualType == type && format == 32) items.assign(longs, longs + count);
    XFree(data);
  }
  return items;
}

}  // namespace

bool ManagerMakesFullscreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  ::Display* display = info.info.x11.display;
  const ::Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  XSync(display, False);
  XErrorHandler previous = XSetErrorHandler(IgnoreError);
  // A window manager names a window of its own on the root, and that window names itself while
  // the manager runs; one that has ended leaves only the root's half behind.
  const std::vector<unsigned long> manager = Property(display, root, check, XA_WINDOW);
  bool running = !manager.empty() && Property(display, manager[0], check, XA_WINDOW) == manager;
  const std::vector<unsigned long> supported =
      running ? Property(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM)
              : std::vector<unsigned long>{};
  XSync(display, False);
  XSetErrorHandler(previous);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  return std::find(supported.begin(), supported.end(), fullscreen) != supported.end();
}

#endif

}  // namespace cascadium
