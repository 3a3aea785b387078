#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds every program and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The same suite again under AddressSanitizer and UBSan, where any report fails its test. It is
# built without the window programs: at their exit LeakSanitizer reports allocations of SDL's
# D-Bus and video-driver libraries, not ours, into the stderr their tests read. The soak is not
# built either; it takes minutes even unsanitized.
cmake --preset sanitize
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE soak

# Short fuzz runs from the committed seeds, where clang's libFuzzer is installed.
if command -v clang++ >/dev/null &&
    dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  bash scripts/fuzz.sh 20
else
  echo "test: clang or libclang-rt-14-dev missing; fuzz runs skipped" >&2
fi
