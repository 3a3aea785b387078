// The demo in a desktop window. It runs until Esc, the window's close button, or SIGINT or
// SIGTERM; each ends the same way: the frame under way completes, the window closes, and the
// exit screen is printed to the terminal the program was started from.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

#include "platform/sdl/sdl_host.h"
#include "platform/terminal_text.h"
#include "shell/demo.h"
#include "shell/exit_screen.h"

namespace {

// A signal handler can reach nothing but a flag of this kind.
volatile std::sig_atomic_t endRequested = 0;

extern "C" void RequestEnd(int) {
  endRequested = 1;
}

void InstallEndHandlers() {
  struct sigaction action {};
  action.sa_handler = RequestEnd;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char**) {
  const cascadium::EditionProfile& edition = cascadium::BuiltEdition();
  const std::string name = "cascadium-" + std::string(edition.name);
  if (argc > 1) {
    std::cerr << "usage: " << name << " (it takes no arguments)\n";
    return 2;
  }
  InstallEndHandlers();

  std::string error;
  std::unique_ptr<cascadium::SdlHost> host = cascadium::SdlHost::Open(name, error);
  if (!host) {
    std::cerr << name << ": " << error << '\n';
    return 1;
  }
  std::unique_ptr<cascadium::Demo> demo = cascadium::CreateDemo(edition, *host);
  if (!demo) {
    std::cerr << "Out of memory\n";
    return 1;
  }

  cascadium::StartUp(*demo);
  while (cascadium::RunFrame(*demo)) {
    host->ShowFrame(demo->platform.display);
    if (host->CloseRequested() || endRequested != 0) break;
  }
  cascadium::ShowExitScreen(*demo);
  host->Close();

  const bool terminal = isatty(STDOUT_FILENO) == 1;
  std::cout << cascadium::RenderTextScreen(
      demo->platform.display.text,
      terminal ? cascadium::TextOutput::kTerminal : cascadium::TextOutput::kPlain);
  std::cout.flush();
  return 0;
}
