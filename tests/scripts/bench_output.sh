#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmark program honours Google Benchmark's own output flags: JSON or CSV on standard
# output stays exactly what the library writes (the particle slope goes to standard error),
# --benchmark_out writes its file in its own format, and the console keeps the table and the
# slope beneath it.
#   bench_output.sh BENCH_PROGRAM
set -euo pipefail
bench=$1
fail() {
  echo "bench output: $*" >&2
  exit 1
}
command -v jq >/dev/null || { echo "bench output: jq is not installed; skipped" >&2; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
quick=(--benchmark_filter='^BM_ChainBound$|^BM_ParticlePass/(50|4000)/plain$'
       --benchmark_min_time=0.01 --benchmark_color=false)
names='["BM_ChainBound","BM_ParticlePass/4000/plain","BM_ParticlePass/50/plain"]'

run() {  # run NAME FLAGS...: stdout and stderr into $scratch/NAME.out and .err
  local name=$1
  shift
  "$bench" "${quick[@]}" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err" ||
    fail "$name: the program failed: $(tail -1 "$scratch/$name.err")"
}
json_names() { jq -c '[.benchmarks[].name] | sort' "$1" 2>/dev/null || echo "not JSON"; }
slope_in() { grep -q '^BM_ParticlePass plain: .* ns per particle from 50 to 4000' "$1"; }

run json --benchmark_format=json
[ "$(json_names "$scratch/json.out")" = "$names" ] ||
  fail "--benchmark_format=json: standard output is not the library's JSON of the runs"
jq -e '.context["BM_ChainBound at start-up (ns)"] | tonumber > 0' "$scratch/json.out" >/dev/null ||
  fail "--benchmark_format=json: no BM_ChainBound in the context"
slope_in "$scratch/json.err" || fail "--benchmark_format=json: no slope on standard error"

# The library's CSV writer takes only runs with the same counters, so the two particle runs.
run csv --benchmark_format=csv --benchmark_filter='^BM_ParticlePass/(50|4000)/plain$'
head -1 "$scratch/csv.out" | grep -q '^name,iterations,real_time,cpu_time,time_unit,' ||
  fail "--benchmark_format=csv: standard output does not begin with the CSV header"
[ "$(grep -c '^"BM_ParticlePass/' "$scratch/csv.out")" -eq 2 ] ||
  fail "--benchmark_format=csv: not a row for each run"
[ "$(grep -vc '^"BM_\|^name,' "$scratch/csv.out")" -eq 0 ] ||
  fail "--benchmark_format=csv: standard output holds more than the CSV"
slope_in "$scratch/csv.err" || fail "--benchmark_format=csv: no slope on standard error"

run console --benchmark_out="$scratch/out.json" --benchmark_out_format=json
[ "$(json_names "$scratch/out.json")" = "$names" ] ||
  fail "--benchmark_out with json: the file is not the library's JSON of the runs"
grep -q '^Benchmark  *Time  *CPU  *Iterations .*xChain' "$scratch/console.out" ||
  fail "console: no table with the xChain column"
slope_in "$scratch/console.out" || fail "console: no slope beneath the table"

run both --benchmark_format=json --benchmark_out="$scratch/out.csv" --benchmark_out_format=csv \
  --benchmark_filter='^BM_ParticlePass/(50|4000)/plain$'
[ "$(json_names "$scratch/both.out")" = '["BM_ParticlePass/4000/plain","BM_ParticlePass/50/plain"]' ] ||
  fail "json beside a CSV file: standard output is not the library's JSON"
[ "$(grep -c '^"BM_ParticlePass/' "$scratch/out.csv")" -eq 2 ] ||
  fail "--benchmark_out with csv: not a row for each run"
