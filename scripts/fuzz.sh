#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang (build-fuzz/) and runs each for a fixed time from its seed
# corpus in fuzz/corpus/, as many side by side as there are cores. A crash, a broken property or
# an input that runs too long fails the script and leaves the input under
# build-fuzz/artifacts/<target>/.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
targets=(stroke_macro kernel_text capture_options print_line replay_reader state_reader
         output_identity)

if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null |
    grep -q "install ok installed"; then
  echo "fuzz: needs clang and libclang-rt-14-dev" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCASCADIUM_FUZZ=ON -DCASCADIUM_WINDOW=OFF -DCASCADIUM_BENCHMARKS=OFF -DBUILD_TESTING=OFF \
  >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The targets run side by side, as many at once as there are cores, each for its own time.
parallel=$(nproc)
run_target() {
  local target=$1
  # The committed seeds stay as they are; what the run finds goes into a scratch corpus.
  local work="build-fuzz/corpus/$target" artifacts="build-fuzz/artifacts/$target"
  local log="build-fuzz/$target.log"
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  if "build-fuzz/fuzz/fuzz_$target" -seed=1 -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: ${runs:-?} executions in ${seconds} s, no crash" >"$log.result"
  else
    {
      echo "fuzz $target: FAILED, input kept in $artifacts/ (log $log)"
      grep -E "property broken|ERROR: |SUMMARY: |runtime error" "$log" | head -5 || true
    } >"$log.result"
    return 1
  fi
}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  rm -f "build-fuzz/$target.log.result"
  run_target "$target" &
  running=$((running + 1))
done
wait
failed=0
for target in "${targets[@]}"; do
  result="build-fuzz/$target.log.result"
  if [ -f "$result" ] && ! grep -q FAILED "$result"; then
    cat "$result"
  else
    failed=1
    cat "$result" >&2 2>/dev/null || echo "fuzz $target: FAILED, no result" >&2
  fi
done
exit "$failed"
