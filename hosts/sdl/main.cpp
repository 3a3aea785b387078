// The demo in a desktop window. It runs until Esc, the window's close button, or SIGINT,
// SIGTERM or SIGHUP; each ends the same way: the frame under way completes, the window closes, and the
// exit screen is printed to the terminal the program was started from. With --record, the run
// is written as a replay file under a temporary name as it goes, and put in place as it ends.
//
// A recording that cannot be written is said in one line with exit status 2: at start, before
// the window opens, for a name that cannot be written, and at the end for a write that failed.
// A display that goes away takes the recording under way with it.
//
// What it cannot do is said in one line on stderr, with exit status 1: no display to open a
// window on, a display that goes away while it runs (the window's host ends the program at
// once), and an exit screen that cannot be printed (standard output closed, full, or a pipe
// whose reader has gone). Standard output that takes nothing and stays open (a full pipe whose
// reader is still there) holds the program in its last write until the reader reads or goes,
// or SIGINT, SIGTERM or SIGHUP ends it at once. A file grown past `ulimit -f` is a failed write.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kit/cli/signals.h"
#include "kit/present/terminal_text.h"
#include "kit/replay/recording_host.h"
#include "kit/replay/replay_file_sink.h"
#include "hosts/sdl/display_loss.h"
#include "hosts/sdl/screenshot.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/window_icon.h"
#include "hosts/sdl/window_options.h"
#include "shell/demo.h"
#include "shell/run_demo.h"
#include "kit/still/still.h"

namespace {

// A standard descriptor closed at start would go to the first file the libraries open (the
// connection to the X server, as it happens), and the exit screen would be written into that.
// Each closed one is held by /dev/null instead: open() takes the lowest free descriptor, which
// is that one, the lower ones being open or already held.
// Standard output's stand-in is opened for reading only, so printing to it fails as printing
// to a closed descriptor does, and is reported the same way.
void HoldClosedStandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
  }
}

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

int main(int argc, char** argv) {
  HoldClosedStandardDescriptors();
  const cascadium::EditionProfile& edition = cascadium::BuiltEdition();
  cascadium::WindowSettings settings;
  settings.program = cascadium::ProgramName(edition);
  settings.title = cascadium::WindowTitle(edition);
  settings.edition = std::string(edition.name);
  const std::string& name = settings.program;
  const cascadium::WindowParse parsed =
      cascadium::ParseWindowOptions(argc, argv, edition, settings.options);
  if (!parsed.ok) {
    std::cerr << name << ": " << parsed.error << '\n';
    return 2;
  }
  if (parsed.informationShown) return 0;
  // A reader of standard output that has gone, or an X server that has, shows up as an error
  // of the write, which is reported, rather than as a signal that ends the program unheard.
  std::signal(SIGPIPE, SIG_IGN);
  cascadium::TakeFileSizeLimitAsWriteError();

  std::string error;
  // The build made the icon, so it reads; should it not, the window goes without one.
  if (std::optional<cascadium::RgbImage> icon =
          cascadium::ReadPng(cascadium::BuiltWindowIcon(), error)) {
    settings.icon = std::move(*icon);
  }
  error.clear();
  cascadium::OutputFile recordFile;
  if (!settings.options.record.empty()) {
    error = cascadium::ScreenshotsMayTake(settings.options.record, settings.options.screenshotDir,
                                          edition.name);
    if (!error.empty()) {
      std::cerr << name << ": " << error << '\n';
      return 2;
    }
  }
  if (!settings.options.record.empty() && !recordFile.Open(settings.options.record, error)) {
    std::cerr << name << ": " << error << '\n';
    return 2;
  }
  if (recordFile.IsOpen()) cascadium::RemoveOnDisplayLoss(recordFile.TemporaryPath());
  std::unique_ptr<cascadium::SdlHost> host = cascadium::SdlHost::Open(settings, error);
  if (!host) {
    std::cerr << name << ": " << error << '\n';
    return 1;
  }
  cascadium::Host* runHost = host.get();
  cascadium::ReplayFileSink recordSink(recordFile);
  std::unique_ptr<cascadium::ReplayWriter> recordWriter;
  std::optional<cascadium::RecordingHost> recording;
  if (recordFile.IsOpen()) {
    recordWriter = std::make_unique<cascadium::ReplayWriter>(recordSink, edition);
    runHost = &recording.emplace(*host, *recordWriter);
  }
  std::unique_ptr<cascadium::Demo> demo = cascadium::CreateDemo(edition, *runHost);
  if (!demo) {
    std::cerr << "Out of memory\n";
    return 1;
  }

  // Every way this host ends the run (Esc, the close button, a signal) leads to the exit screen.
  const cascadium::RunEnd end = cascadium::RunDemo(*demo);
  host->Close();
  // The recording is put in place before the exit screen is printed, which may wait on an
  // output nobody reads until a signal ends the program.
  std::string recordError;
  if (recording) {
    recording->Finish(*demo, end == cascadium::RunEnd::kEsc);
    if (!recordWriter->Ok()) {
      recordError = recordSink.Error();
      recordFile.Discard();
    } else {
      recordFile.Commit(recordError);
    }
  }

  const bool terminal = isatty(STDOUT_FILENO) == 1;
  const std::string screen = cascadium::RenderTextScreen(
      demo->platform.display.text,
      terminal ? cascadium::TextOutput::kTerminal : cascadium::TextOutput::kPlain);
  if (int failure = WriteOut(screen); failure != 0) {
    std::cerr << name << ": cannot print the exit screen: " << WhyNotPrinted(failure) << '\n';
    return 1;
  }
  if (!recordError.empty()) {
    std::cerr << name << ": " << recordError << '\n';
    return 2;
  }
  return 0;
}
