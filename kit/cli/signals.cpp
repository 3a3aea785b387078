#include "kit/cli/signals.h"

namespace cascadium {

void TakeFileSizeLimitAsWriteError() {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  sigaction(SIGXFSZ, &ignored, nullptr);
}

}  // namespace cascadium
