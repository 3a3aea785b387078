// SPDX-License-Identifier: MIT
#include "kit/cli/signals.h"

namespace cascadium {

void TakeFileSizeLimitAsWriteError() {
#ifndef _WIN32  // Windows has no file size limit
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  sigaction(SIGXFSZ, &ignored, nullptr);
#endif
}

}  // namespace cascadium
