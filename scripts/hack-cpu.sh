#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures what the XScreenSaver hack costs: the share of one core it uses over ten seconds on
# the root window of an Xvfb of each size, at its default pace (one frame per display refresh),
# five runs each, and prints the median and range. Extra arguments go to the hack, e.g.
#   scripts/hack-cpu.sh --overlay --fps 70
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target cascadium-hack >/dev/null
ticks=$(getconf CLK_TCK)
# The process's user and system time, in clock ticks.
used() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
for size in 960x720 1920x1080 3840x2160; do
  shares=()
  for run in 1 2 3 4 5; do
    exec {ready}<> <(:)
    Xvfb -displayfd "$ready" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    server=$!
    read -r -u "$ready" number
    exec {ready}>&-
    DISPLAY=:$number ./build/cascadium-hack --root "$@" &
    hack=$!
    sleep 1  # start-up is not what a screensaver costs as it runs
    before=$(used "$hack")
    start=$(date +%s.%N)
    sleep 10
    after=$(used "$hack")
    end=$(date +%s.%N)
    kill -TERM "$hack"
    wait "$hack" || { echo "hack-cpu: the hack ended with status $?" >&2; exit 1; }
    kill "$server"
    wait "$server" 2>/dev/null || true
    shares+=("$(awk -v t=$((after - before)) -v k="$ticks" -v a="$start" -v b="$end" \
      'BEGIN { printf "%.2f", 100 * t / k / (b - a) }')")
  done
  printf '%s\n' "${shares[@]}" | sort -n | awk -v size="$size" -v args="${*:+ $*}" \
    '{ v[NR] = $1 }
     END { printf "cascadium-hack --root%s on %s: median %.2f %% of one core (%.2f to %.2f)\n",
                  args, size, v[3], v[1], v[5] }'
done
