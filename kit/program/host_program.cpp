// SPDX-License-Identifier: MIT
#include "kit/program/host_program.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string_view>

#include "kit/output/output_file.h"
#include "kit/present/terminal_text.h"
#include "kit/cli/signals.h"
#include "kit/replay/recorded_run.h"
#include "shell/demo.h"
#include "shell/run_demo.h"

namespace cascadium {
namespace {

// Writes all of `text` to standard output: 0, or the errno of the write that failed.
int WriteOut(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string WhyNotPrinted(int error) {
  if (error == EBADF) return "standard output is closed";
  if (error == EPIPE) return "nothing reads standard output";
  return std::strerror(error);
}

}  // namespace

void HoldClosedStandardDescriptors() {
#ifdef _WIN32
  // A GUI program has no standard output or error of its own: started from a console, it
  // writes into that console; started from Explorer, into NUL. Handles given to it (a file, a
  // pipe) are kept.
  const bool missing = _get_osfhandle(STDOUT_FILENO) < 0 || _get_osfhandle(STDERR_FILENO) < 0;
  if (missing && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (_get_osfhandle(STDOUT_FILENO) < 0 && std::freopen("CONOUT$", "w", stdout) != nullptr &&
        _fileno(stdout) != STDOUT_FILENO) {
      _dup2(_fileno(stdout), STDOUT_FILENO);
    }
    if (_get_osfhandle(STDERR_FILENO) < 0 && std::freopen("CONOUT$", "w", stderr) != nullptr &&
        _fileno(stderr) != STDERR_FILENO) {
      _dup2(_fileno(stderr), STDERR_FILENO);
    }
  }
#endif
  // open() takes the lowest free descriptor, which is the closed one, the lower ones being
  // open or already held.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
#ifdef _WIN32
    // Started from Explorer, a GUI program has no standard output at all, and that is no
    // fault: its exit screen goes into NUL, writable (unlike a closed descriptor on POSIX
    // systems, whose write is refused and said). The C library may still count a descriptor
    // without a handle as taken (its handle -2), so NUL is put in its place by number.
    if (_get_osfhandle(fd) >= 0) continue;
    const int nul = _open("NUL", fd == STDIN_FILENO ? _O_RDONLY : _O_WRONLY);
    if (nul >= 0 && nul != fd) {
      _dup2(nul, fd);
      _close(nul);
    }
#else
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
#endif
  }
}

std::string PrintExitScreen(const TextState& text) {
  const bool terminal = isatty(STDOUT_FILENO) == 1;
#ifdef _WIN32
  // A Windows console shows the colours' escape sequences and UTF-8 once asked to.
  if (terminal) {
    HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(STDOUT_FILENO));
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) {
      SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    SetConsoleOutputCP(CP_UTF8);
  }
#endif
  const std::string screen =
      RenderTextScreen(text, terminal ? TextOutput::kTerminal : TextOutput::kPlain);
  if (int failure = WriteOut(screen); failure != 0) {
    return "cannot print the exit screen: " + WhyNotPrinted(failure);
  }
  return {};
}

int RunHostProgram(const HostProgram& program, std::ostream& errors) {
  const EditionProfile& edition = *program.edition;
  // A reader of standard output that has gone, or a display server that has, shows up as an
  // error of the write, which is reported, rather than as a signal that ends the program unheard.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  TakeFileSizeLimitAsWriteError();
  std::string error;
  OutputFile recordFile;
  if (!program.record.empty() && !recordFile.Open(program.record, error)) {
    errors << program.name << ": " << error << '\n';
    return kRecordingFailedStatus;
  }
  std::unique_ptr<Host> host = program.open(recordFile.TemporaryPath(), error);
  if (!host) {
    errors << program.name << ": " << error << '\n';
    return kRunFailedStatus;
  }
  FileRecording recording(*host, recordFile, edition);
  std::unique_ptr<Demo> demo = CreateDemo(edition, recording.RunHost());
  if (!demo) {
    errors << "Out of memory\n";
    return kRunFailedStatus;
  }

  const RunEnd end = RunDemo(*demo);
  if (program.ended) program.ended();
  // The recording is put in place before the exit screen is shown, which may wait on an
  // output nobody reads until a signal ends the program. Every end a host can give is one the
  // user asked for, so the recording is kept whichever it was.
  std::string recordError;
  recording.Keep(*demo, end, recordError);
  if (end == RunEnd::kEsc || end == RunEnd::kLeave) {
    const Display& display = demo->platform.display;
    const std::string failure = program.showExitScreen ? program.showExitScreen(display)
                                                       : PrintExitScreen(display.text);
    if (!failure.empty()) {
      errors << program.name << ": " << failure << '\n';
      return kRunFailedStatus;
    }
  }
  if (!recordError.empty()) {
    errors << program.name << ": " << recordError << '\n';
    return kRecordingFailedStatus;
  }
  return 0;
}

}  // namespace cascadium
