#!/usr/bin/env bash
# Sets up, builds and runs the demo in a window. Pass another program name to run another
# edition: scripts/run.sh cascadium-1.2
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
program="${1:-cascadium-1.4}"
cmake --build build -j "$(nproc)" --target "$program" >/dev/null
exec "./build/$program"
