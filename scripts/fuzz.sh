#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang (build-fuzz/) and runs each for a fixed time from its seed
# corpus in fuzz/corpus/. A crash, a broken property or an input that runs too long fails the
# script and leaves the input under build-fuzz/artifacts/<target>/.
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

failed=0
for target in "${targets[@]}"; do
  # The committed seeds stay as they are; what the run finds goes into a scratch corpus.
  work="build-fuzz/corpus/$target"
  artifacts="build-fuzz/artifacts/$target"
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  log="build-fuzz/$target.log"
  if "build-fuzz/fuzz/fuzz_$target" -seed=1 -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: ${runs:-?} executions in ${seconds} s, no crash"
  else
    failed=1
    echo "fuzz $target: FAILED, input kept in $artifacts/ (log $log)" >&2
    grep -E "property broken|ERROR: |SUMMARY: |runtime error" "$log" | head -5 >&2 || true
  fi
done
exit "$failed"
