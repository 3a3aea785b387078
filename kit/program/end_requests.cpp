// SPDX-License-Identifier: MIT
#include "kit/program/end_requests.h"

#include <csignal>
#include <initializer_list>

#include "kit/cli/signals.h"

namespace cascadium {
namespace {

// A signal handler can reach nothing but a flag of this kind.
volatile std::sig_atomic_t endRequested = 0;

extern "C" void RequestEnd(int) {
  endRequested = 1;
}

void SetEndHandlers(void (*handler)(int)) {
#ifdef _WIN32
  // Ctrl+C and Ctrl+Break in the console the program was started from, and SIGTERM.
  for (int signal : kEndSignals) std::signal(signal, handler);
#else
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndSignals) sigaction(signal, &action, nullptr);
#endif
}

}  // namespace

void ListenForEndRequests() { SetEndHandlers(RequestEnd); }

void StopListeningForEndRequests() { SetEndHandlers(SIG_DFL); }

bool EndRequested() { return endRequested != 0; }

}  // namespace cascadium
