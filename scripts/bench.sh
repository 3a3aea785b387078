#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks in Release and runs them: five repetitions, medians and spread, every
# figure also as a multiple of BM_ChainBound measured in the same run; then the start-up time
# of a one-frame capture as a whole process. Extra arguments go to the benchmark program, e.g.
#   scripts/bench.sh --benchmark_filter=KernelPass
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCASCADIUM_WINDOW=OFF \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target cascadium_bench cascadium-capture >/dev/null
echo "cores: $(nproc)"
./build-bench/cascadium_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  "$@"
if [ $# -eq 0 ]; then
  results=$(mktemp)
  trap 'rm -f "$results"' EXIT
  hyperfine -N --warmup 20 --runs 300 --export-json "$results" \
    './build-bench/cascadium-capture --clock 36000 --frames 1'
  median=$(sed -n 's/.*"median": *\([0-9.eE+-]*\).*/\1/p' "$results" | head -1)
  awk -v s="$median" \
    'BEGIN { printf "start-up, cascadium-capture --clock 36000 --frames 1: median %.2f ms\n", s * 1000 }'
fi
