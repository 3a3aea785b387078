#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up and builds every program (the four editions, the capture tool, the libretro core and
# the XScreenSaver hack, into build/), then runs one in a window: cascadium-1.4 unless another
# is named. Arguments after the name go to the program:
#   scripts/run.sh
#   scripts/run.sh cascadium-1.2
#   scripts/run.sh cascadium-1.3 --fps 70
set -euo pipefail
cd "$(dirname "$0")/.."
# The editions as the build reads them, from their profiles, the reference edition first.
mapfile -t editions < <(sed -n 's/^    \.name = "\([^"]*\)",$/\1/p' editions/profiles.cpp)
programs=("${editions[@]/#/cascadium-}")
program=${programs[0]}
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
  program=$1
  shift
fi
if [[ " ${programs[*]} " != *" $program "* ]]; then
  echo "run: no program $program; the programs are ${programs[*]}" >&2
  exit 2
fi
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target "${programs[@]}" cascadium-capture cascadium_libretro \
  cascadium-hack
exec "./build/$program" "$@"
