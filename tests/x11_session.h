// SPDX-License-Identifier: MIT
// Helpers for running the real program as a user does: a private Xvfb, child processes whose
// output is captured (through a pipe or a pseudo-terminal), screenshots of a window, and the
// close request a window manager sends. Every wait is bounded.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace cascadium::x11 {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline void Pause(milliseconds time) {
  std::this_thread::sleep_for(time);
}

// The environment of this process with `remove` taken out and `add` ("NAME=value") put in.
inline std::vector<std::string> Environment(std::initializer_list<const char*> remove,
                                            const std::vector<std::string>& add) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    bool dropped = false;
    for (const char* name : remove) {
      dropped = dropped || text.rfind(std::string(name) + "=", 0) == 0;
    }
    for (const std::string& extra : add) {
      dropped = dropped || text.rfind(extra.substr(0, extra.find('=') + 1), 0) == 0;
    }
    if (!dropped) result.push_back(text);
  }
  result.insert(result.end(), add.begin(), add.end());
  return result;
}

// kGiven: standard output is a descriptor the caller opened (or closed, as `>&-` leaves it).
// kControllingTerminal: a pseudo-terminal that is the child's controlling terminal, its standard
// input and output, as a shell's foreground job has it: Ctrl+C typed into it (TypeOnTerminal)
// is echoed there as ^C and sends SIGINT.
enum class Output { kPipe, kTerminal, kDiscard, kGiven, kControllingTerminal };

// A child process with stdin from /dev/null and stdout and stderr captured. Killed, if still
// running, when it goes out of scope.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Kill(); }

  // `keep` is a descriptor the child inherits besides its three standard ones; with kGiven it
  // becomes the child's standard output instead, closed there when it is -1.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             Output output = Output::kPipe, int keep = -1) {
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    const bool given = output == Output::kGiven;
    if (given) {
      outPipe[1] = keep;
    } else if (output == Output::kDiscard) {
      outPipe[0] = open("/dev/null", O_RDONLY);
      outPipe[1] = open("/dev/null", O_WRONLY);
      errPipe[0] = open("/dev/null", O_RDONLY);
      errPipe[1] = open("/dev/null", O_WRONLY);
    } else if (output == Output::kTerminal || output == Output::kControllingTerminal) {
      winsize size{};
      size.ws_row = 25;
      size.ws_col = 80;
      if (openpty(&outPipe[0], &outPipe[1], nullptr, nullptr, &size) != 0) return false;
    } else if (pipe(outPipe) != 0) {
      return false;
    }
    if (output != Output::kDiscard && pipe(errPipe) != 0) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int nothing = open("/dev/null", O_RDONLY);
      dup2(nothing, 0);
      if (output == Output::kControllingTerminal) {
        setsid();
        ioctl(outPipe[1], TIOCSCTTY, 0);
        dup2(outPipe[1], 0);
      }
      if (outPipe[1] >= 0) {
        dup2(outPipe[1], 1);
      } else {
        close(1);
      }
      dup2(errPipe[1], 2);
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keep || given) close(fd);
      }
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    if (!given) close(outPipe[1]);  // a given descriptor stays the caller's
    close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (output == Output::kDiscard) {
      close(outFd_);
      close(errFd_);
      outFd_ = errFd_ = -1;
    }
    return pid_ > 0;
  }

  pid_t Pid() const { return pid_; }

  // Writes to the terminal as typing there would; kControllingTerminal only.
  bool TypeOnTerminal(const std::string& text) {
    return outFd_ >= 0 && write(outFd_, text.data(), text.size()) == ssize_t(text.size());
  }

  bool Running() {
    Reap(false);
    return pid_ > 0;
  }

  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }

  // Waits until the child's main thread sits in system call `number` with `fd` as its first
  // argument, as /proc shows it; false if it is not there within `timeout`.
  bool AwaitSystemCall(long number, int fd, milliseconds timeout) {
    char wanted[48];
    std::snprintf(wanted, sizeof wanted, "%ld 0x%x ", number, unsigned(fd));
    const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
    const auto deadline = Clock::now() + timeout;
    while (Running() && Clock::now() < deadline) {
      char text[256] = {};
      int file = open(path.c_str(), O_RDONLY);
      if (file < 0) return false;
      ssize_t n = read(file, text, sizeof text - 1);
      close(file);
      if (n > 0 && std::strncmp(text, wanted, std::strlen(wanted)) == 0) return true;
      Pause(milliseconds(10));
    }
    return false;
  }

  // Reads all output until the child closes it and waits for it to end; false if that takes
  // longer than `timeout`.
  bool Finish(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (outFd_ >= 0 || errFd_ >= 0 || pid_ > 0) {
      auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fds[2];
      int count = 0;
      for (int fd : {outFd_, errFd_}) {
        if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
      }
      if (count == 0) {
        Reap(false);
        if (pid_ > 0) Pause(milliseconds(5));
        continue;
      }
      poll(fds, count, static_cast<int>(std::min<long long>(left, 50)));
      Drain(outFd_, out);
      Drain(errFd_, err);
    }
    return true;
  }

  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap(true);
    }
    for (int* fd : {&outFd_, &errFd_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  bool Exited() const { return WIFEXITED(status_); }
  int ExitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  std::string Describe() const {
    if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
    return "still running";
  }

  std::string out;
  std::string err;

 private:
  void Reap(bool wait) {
    if (pid_ > 0 && waitpid(pid_, &status_, wait ? 0 : WNOHANG) == pid_) pid_ = -1;
  }

  // Takes what is there without waiting; closes the descriptor at its end (a terminal's end
  // reads as an error once the child has closed it).
  static void Drain(int& fd, std::string& into) {
    if (fd < 0) return;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return;
      char buffer[4096];
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fd);
        fd = -1;
        return;
      }
      into.append(buffer, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int status_ = 0;
  int outFd_ = -1;
  int errFd_ = -1;
};

// The environment of a program under test, with no way to a display but one that `add` names:
// the caller's DISPLAY, Wayland compositor and SDL video driver taken out, and with
// RuntimeDir::kRemoved its XDG_RUNTIME_DIR too, where SDL would look for a Wayland socket.
enum class RuntimeDir { kKept, kRemoved };
inline std::vector<std::string> DisplayEnvironment(const std::vector<std::string>& add = {},
                                                   RuntimeDir runtimeDir = RuntimeDir::kKept) {
  if (runtimeDir == RuntimeDir::kRemoved) {
    return Environment({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}, add);
  }
  return Environment({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, add);
}

// Keys typed with xdotool on the display `env` names (its words after the program's name,
// "key", "Tab"), waited for to the end.
inline void Type(const std::vector<std::string>& env, const std::vector<std::string>& xdotool) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), xdotool.begin(), xdotool.end());
  Child typist;
  ASSERT_TRUE(typist.Start(argv, env, Output::kDiscard)) << "xdotool could not be started";
  ASSERT_TRUE(typist.Finish(milliseconds(20000))) << "xdotool did not finish";
  ASSERT_EQ(typist.Describe(), "exit status 0") << "xdotool failed";
}

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
  uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

inline int Red(uint32_t c) {
  return int(c >> 16 & 0xFF);
}
inline int Green(uint32_t c) {
  return int(c >> 8 & 0xFF);
}
inline int Blue(uint32_t c) {
  return int(c & 0xFF);
}

// A window might go away while it is looked at; that is an answer, not a reason to exit.
inline int IgnoreXErrors(::Display*, XErrorEvent*) {
  return 0;
}

// What the window tests need of the machine, said in words a user can act on when it is missing.
inline constexpr char kNoVirtualScreen[] =
    "Xvfb did not start: the window tests need a virtual X server at /usr/bin/Xvfb (Debian "
    "packages xvfb and xauth; scripts/install-deps.sh installs them)";
inline constexpr char kNoProgramStart[] =
    "the program could not be started: it needs pipes, and for the exit-screen cases a "
    "pseudo-terminal (/dev/ptmx, devpts mounted)";

// An Xvfb of its own on a display number the server picks itself, so tests can run side by side.
class VirtualScreen {
 public:
  VirtualScreen() = default;
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;
  ~VirtualScreen() {
    if (connection_ != nullptr) XCloseDisplay(connection_);
    server_.Signal(SIGTERM);
    if (!server_.Finish(milliseconds(3000))) server_.Kill();
  }

  bool Start(milliseconds timeout) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    // The server writes its display number to this descriptor once it accepts connections.
    std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]),
                                     "-screen",       "0",          "1600x1200x24",
                                     "-nolisten",     "tcp",        "-noreset"};
    bool started = server_.Start(argv, Environment({}, {}), Output::kDiscard, ready[1]);
    close(ready[1]);
    std::string number;
    const auto deadline = Clock::now() + timeout;
    while (started && number.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd p{ready[0], POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[16];
        ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
      }
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) return false;
    name_ = ":" + number.substr(0, number.find('\n'));
    XSetErrorHandler(IgnoreXErrors);
    connection_ = XOpenDisplay(name_.c_str());
    return connection_ != nullptr;
  }

  const std::string& Name() const { return name_; }
  ::Display* Connection() const { return connection_; }

  // A viewable top-level window with this title, or 0 once `timeout` has passed.
  Window FindWindow(const std::string& title, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
      Window root = DefaultRootWindow(connection_);
      Window parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      Window found = 0;
      if (XQueryTree(connection_, root, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
          char* name = nullptr;
          XWindowAttributes attributes{};
          if (XFetchName(connection_, children[i], &name) != 0 && name != nullptr) {
            if (title == name && XGetWindowAttributes(connection_, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
              found = children[i];
            }
            XFree(name);
          }
        }
        if (children != nullptr) XFree(children);
      }
      if (found != 0) return found;
      Pause(milliseconds(20));
    } while (Clock::now() < deadline);
    return 0;
  }

  // The window's pixels as they are on the screen; empty if it cannot be read.
  Screenshot Take(Window window) {
    Screenshot shot;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection_, window, &attributes) == 0) return shot;
    XImage* image = XGetImage(connection_, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.rgb.resize(size_t(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        unsigned long p = XGetPixel(image, x, y);
        shot.rgb[size_t(y) * shot.width + x] =
            uint32_t((p & image->red_mask) >> 16 << 16 | (p & image->green_mask) >> 8 << 8 |
                     (p & image->blue_mask));
      }
    }
    XDestroyImage(image);
    return shot;
  }

  // Puts the pointer at (x, y) of the window, as a mouse moved there would.
  void MovePointer(Window window, int x, int y) {
    XWarpPointer(connection_, None, window, 0, 0, 0, 0, x, y);
    XSync(connection_, False);
  }

  void Focus(Window window) {
    XSetInputFocus(connection_, window, RevertToPointerRoot, CurrentTime);
    XSync(connection_, False);
  }

  void MoveResize(Window window, int x, int y, int width, int height) {
    XMoveResizeWindow(connection_, window, x, y, unsigned(width), unsigned(height));
    XSync(connection_, False);
  }

  // Asks for a new size without waiting for the server; Sync waits for all asked so far.
  void Resize(Window window, int width, int height) {
    XResizeWindow(connection_, window, unsigned(width), unsigned(height));
  }
  void Sync() { XSync(connection_, False); }

  // Ends the X server with `signal`, as a session's end does. This process's own connection
  // is closed first: Xlib would end this process too on finding it broken.
  bool End(int signal) {
    if (connection_ != nullptr) XCloseDisplay(connection_);
    connection_ = nullptr;
    server_.Signal(signal);
    return server_.Finish(milliseconds(3000));
  }

  // What a window manager's close button sends: WM_PROTOCOLS with WM_DELETE_WINDOW. The
  // window stays; it is the program's to close.
  void AskToClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection_, window, False, NoEventMask, &event);
    XSync(connection_, False);
  }

 private:
  Child server_;
  std::string name_;
  ::Display* connection_ = nullptr;
};

// Starts `screen` and sets `env` to the environment of a program shown on it, with `add` put
// in; a fatal failure that says what the machine lacks when no Xvfb starts.
inline void StartScreen(VirtualScreen& screen, std::vector<std::string>& env,
                        std::vector<std::string> add = {}) {
  ASSERT_TRUE(screen.Start(milliseconds(5000))) << kNoVirtualScreen;
  add.push_back("DISPLAY=" + screen.Name());
  env = DisplayEnvironment(add);
}

}  // namespace cascadium::x11
