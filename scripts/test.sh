#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up on a fresh Debian machine, builds every program and runs every test, stage
# by stage: each under a heading of its own, ctest's output kept to the failures and its
# summary, and at the end a table of the stages with their times, the processor time each took
# and PASS or FAIL, and the whole run's time on its number of cores. A failing stage does not
# stop the later ones; it fails the script, whose last line says how many stages passed and
# failed.
#
# The native build comes first, with every core; then the web edition's tests, while nothing
# else runs, since they time the page against the native tool. The stages after them need
# nothing of each other and run side by side in lanes, one lane per four cores, each lane with
# an equal share of the cores, the stages taken in the order listed (the longest first), each
# stage's output kept in a log of its own and printed whole, in the table's order, once they
# have all ended. With fewer than eight cores there is one lane, and the stages run one after
# another.
#
# Where ccache is installed, every build but emscripten's goes through it (it is never needed).
set -euo pipefail
cd "$(dirname "$0")/.."
cores=$(nproc)
jobs=$cores
build_jobs=$cores
run_started=$(date +%s)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

if command -v ccache >/dev/null; then
  # CMake takes these as the launchers' defaults when it first configures a build folder.
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
# without_ccache COMMAND...: emscripten's compilers are scripts that ccache does not know.
without_ccache() {
  env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER "$@"
}

stage_names=()
stage_seconds=()
stage_processor=()
stage_results=()

# processor_seconds FILE: the processor time, in whole seconds, that `times` wrote into FILE
# for the children of the shell that ran it.
processor_seconds() {
  awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] }
    printf "%d\n", total + 0.5
  }' "$1"
}

# run_stage RECORD COMMAND...: runs COMMAND (stopping it at its first failing command) and
# writes "STATUS SECONDS PROCESSOR_SECONDS" into RECORD.
run_stage() {
  local record=$1 started status=0
  shift
  started=$(date +%s)
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  set -e
  # Not in a command substitution, whose shell has no children of its own.
  times >"$record.times"
  echo "$status $(($(date +%s) - started)) $(processor_seconds "$record.times")" >"$record"
}

# record_stage NAME RECORD: adds the stage recorded in RECORD to the table.
record_stage() {
  local status=1 seconds=0 processor=0
  [ -f "$2" ] && read -r status seconds processor <"$2"
  stage_names+=("$1")
  stage_seconds+=("$seconds")
  stage_processor+=("$processor")
  stage_results+=("$([ "$status" -eq 0 ] && echo PASS || echo FAIL)")
}

# stage NAME FUNCTION: runs FUNCTION under a heading, alone.
stage() {
  local name=$1
  shift
  printf '\n==== %s ====\n' "$name"
  # In a shell of its own, so that its processor time is its own.
  (run_stage "$logs/serial.record" "$@")
  record_stage "$name" "$logs/serial.record"
}

# side_by_side NAME FUNCTION [NAME FUNCTION...]: runs the stages in lanes, as many at a time as
# there are lanes, in the order given; then prints each one's heading and log, in that order.
side_by_side() {
  local lanes=$((cores / 4)) share i running=0
  [ "$lanes" -ge 1 ] || lanes=1
  share=$(((cores + lanes - 1) / lanes))
  local names=() commands=()
  while [ $# -gt 0 ]; do
    names+=("$1")
    commands+=("$2")
    shift 2
  done
  printf '\n==== %d stages in %d lane(s) of %d core(s), their logs once all have ended ====\n' \
    "${#names[@]}" "$lanes" "$share"
  for i in "${!names[@]}"; do
    if [ "$running" -ge "$lanes" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    # nproc reads OMP_NUM_THREADS, so the scripts a stage calls take the lane's share too. The
    # lane's own builds take twice the share, up to every core: a compiler has no time limit,
    # and the lanes beside it are often in their tests, which leave cores idle.
    (
      jobs=$share
      build_jobs=$((2 * share < cores ? 2 * share : cores))
      export OMP_NUM_THREADS=$share
      run_stage "$logs/$i.record" "${commands[$i]}" >"$logs/$i.log" 2>&1
      echo "  ended: ${names[$i]}"
    ) &
    running=$((running + 1))
    echo "  started: ${names[$i]}"
  done
  wait
  for i in "${!names[@]}"; do
    printf '\n==== %s ====\n' "${names[$i]}"
    cat "$logs/$i.log"
    record_stage "${names[$i]}" "$logs/$i.record"
  done
}

# ctest with its output kept to what matters: the tests that failed, with their output, and
# the summary; the line of each passing test, and its padding, left out.
suite() {
  local log
  log=$(mktemp)
  local status=0
  ctest --output-on-failure "$@" >"$log" 2>&1 || status=$?
  grep -vE '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$log" |
    sed -E 's/ \.{4,}/ .../' || true
  rm -f "$log"
  return $status
}

# program_suite FOLDER [CTEST_OPTIONS...]: the suite of a build, each GoogleTest program run
# whole rather than a process per test, which under the sanitizers costs more than most tests
# themselves: every program of the selected tests split into shards, $jobs at a time, each
# shard with its own time limit; the other tests (scripts) through ctest as usual.
program_suite() {
  local dir listing status=0 program folder shard shards=$((jobs * 2)) count=0 running=0
  dir=$(cd "$1" && pwd)
  shift
  listing=$(ctest --test-dir "$dir" --show-only=json-v1 "$@")
  local gtest='(.command // []) | map(startswith("--gtest_filter=")) | any'
  # The other tests, by name, through ctest, two at a time beside the shards, started first: one
  # of them is among the longest.
  local names others=""
  names=$(jq -r ".tests[] | select(($gtest) | not) | .name" <<<"$listing" |
    sed 's/[][\.*+?^$(){}|\\]/\\&/g' | paste -sd'|')
  if [ -n "$names" ]; then
    others=$dir/program-suite-others.log
    (
      set +e
      suite --test-dir "$dir" -j 2 "$@" -R "^($names)\$"
      echo $? >"$others.status"
    ) </dev/null >"$others" 2>&1 &
  fi
  local programs
  programs=$(jq -r ".tests[] | select($gtest) | [.command[0],
      ((.properties // [])[] | select(.name == \"WORKING_DIRECTORY\") | .value)] | @tsv" \
    <<<"$listing" | sort -u)
  local shard_logs=()
  while IFS=$'\t' read -r program folder; do
    [ -n "$program" ] || continue
    for ((shard = 0; shard < shards; shard++)); do
      if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
      fi
      local log="$dir/program-suite-$count.log"
      (
        set +e
        cd "${folder:-$dir}"
        GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard timeout 900 "$program" --gtest_brief=1
        echo "$? $program, shard $((shard + 1)) of $shards" >"$log.status"
      ) </dev/null >"$log" 2>&1 &
      running=$((running + 1))
      shard_logs+=("$log")
      count=$((count + 1))
    done
  done <<<"$programs"
  wait
  local passed=0 log code what cases
  for log in "${shard_logs[@]}"; do
    code=1
    what="$log"
    [ -f "$log.status" ] && read -r code what <"$log.status"
    if [ "$code" -eq 0 ]; then
      cases=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log" | head -1)
      passed=$((passed + ${cases:-0}))
    else
      status=1
      echo "FAILED (exit status $code): $what"
      cat "$log"
    fi
  done
  echo "test: $passed GoogleTest cases passed, in $count shards of $(grep -c . <<<"$programs")" \
    "programs run whole"
  if [ -n "$others" ]; then
    cat "$others"
    code=1
    [ -f "$others.status" ] && read -r code <"$others.status"
    [ "$code" -eq 0 ] || status=1
  fi
  return $status
}

setup() {
  bash scripts/install-deps.sh
}

native_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs"
}

# The whole suite as a user runs it, ctest in the native build, the soak included.
native_suite() {
  suite --test-dir build -j "$jobs"
}

# The web edition: the site built with emscripten, and its tests in Chromium against the capture
# tool just built.
web() {
  without_ccache bash scripts/web.sh test
}

# A build with CMake's own default generator (Make, which Debian's packaging helpers use too),
# from an empty folder, since a fault of one generator alone (an output folder only Ninja makes)
# shows only in a fresh tree: the programs, and their install tree staged under a temporary
# DESTDIR, checked and uninstalled again. Not the suite: the Ninja build runs it.
default_generator() {
  rm -rf build-make
  env -u CMAKE_GENERATOR cmake -S . -B build-make -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCASCADIUM_BENCHMARKS=OFF
  cmake --build build-make -j "$build_jobs"
  local staged
  staged=$(mktemp -d)
  DESTDIR=$staged cmake --install build-make >build-make/install.log
  bash tests/scripts/check_installed.sh "$staged/usr/local" bin
  source tests/scripts/build_records.sh
  uninstall_leaves_nothing build-make "$staged" build-make/uninstall.log
  rm -rf "$staged"
  echo "test: the default generator's build, install tree and uninstall: passed"
}

# The same suite again under AddressSanitizer and UBSan, where any report fails its test. It is
# built without the window programs: at their exit LeakSanitizer reports allocations of SDL's
# D-Bus and video-driver libraries, not ours, into the stderr their tests read. The soak is not
# built either; it takes minutes even unsanitized.
sanitized() {
  cmake --preset sanitize
  cmake --build build-sanitize -j "$build_jobs"
  program_suite build-sanitize -LE soak
}

# Short fuzz runs from the committed seeds, where clang's libFuzzer is installed.
fuzz() {
  if command -v clang++ >/dev/null &&
      dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
    bash scripts/fuzz.sh 20
  else
    echo "test: clang or libclang-rt-14-dev missing; fuzz runs skipped" >&2
  fi
}

# The whole headless suite again with the software extended type in place of the x87's.
soft_extended() {
  cmake --preset soft-extended
  cmake --build build-soft-extended -j "$build_jobs"
  program_suite build-soft-extended -LE soak
}

# The other hosts. For each, its preset builds the capture tool and the headless suite; the
# suite runs on that host (qemu-user, node), split into a shard per core; and the native test
# program replays the golden runs through that host's capture tool, so its dumps must have the
# x86 hashes.
host_suite() {
  local host=$1 status=0 pids=() shard shards=$jobs
  # An emscripten program's getenv does not see node's environment, so the shard variables
  # would not reach it and every shard would run the whole suite side by side, in one temporary
  # folder (its getpid is always 42). It runs in seconds as one process.
  [ "$host" = wasm ] && shards=1
  for ((shard = 0; shard < shards; shard++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard timeout 1800 \
      scripts/host-run.sh "$host" "build-$host/cascadium_tests" --gtest_brief=1 \
      >"build-$host/suite-$shard.log" 2>&1 &
    pids+=($!)
  done
  for shard in "${!pids[@]}"; do
    if wait "${pids[$shard]}"; then
      tail -n 3 "build-$host/suite-$shard.log"
    else
      status=1
      cat "build-$host/suite-$shard.log"
    fi
  done
  echo "test: the suite on $host: $([ $status -eq 0 ] && echo passed || echo FAILED)"
  return $status
}
# Windows: the libraries, the programs and the zip with mingw-w64, and their tests under wine.
windows() {
  bash scripts/windows.sh test
}

other_host() {
  local host=$1
  if [ "$host" = wasm ]; then
    without_ccache cmake --preset "$host"
  else
    cmake --preset "$host"
  fi
  cmake --build "build-$host" -j "$build_jobs"
  host_suite "$host"
  # The libretro core's contract tests, the test frontend loading the core built for that host.
  if [ -x "build-$host/hosts/libretro/cascadium_libretro_tests" ]; then
    timeout 600 scripts/host-run.sh "$host" "build-$host/hosts/libretro/cascadium_libretro_tests" \
      --gtest_brief=1
  fi
  # The tool by its full name (emscripten's is a .js file): ctest runs the tests in build/.
  local tool=$PWD/build-$host/cascadium-capture
  [ -f "$tool" ] || tool=$tool.js
  CASCADIUM_GOLDEN_CAPTURE="$tool" CASCADIUM_GOLDEN_LAUNCHER="$PWD/scripts/host-run.sh $host" \
    suite --test-dir build -j "$jobs" -R '^Golden/'
}
aarch64() { other_host aarch64; }
armhf() { other_host armhf; }
wasm() { other_host wasm; }

stage "setup: the packages" setup
stage "native: build" native_build
stage "web: the page in Chromium" web
side_by_side \
  "sanitizers: the suite" sanitized \
  "native: the suite" native_suite \
  "soft extended: the suite" soft_extended \
  "windows: the programs, the zip and their tests under wine" windows \
  "aarch64: the suite and the golden runs" aarch64 \
  "armhf: the suite and the golden runs" armhf \
  "wasm: the suite and the golden runs" wasm \
  "fuzz: short runs" fuzz \
  "default generator: build, install tree, uninstall" default_generator

passed=0
failed=0
processor=0
printf '\n==== stages ====\n'
printf '%-58s %6s %9s\n' stage time processor
for i in "${!stage_names[@]}"; do
  printf '%-58s %5ss %8ss  %s\n' "${stage_names[$i]}" "${stage_seconds[$i]}" \
    "${stage_processor[$i]}" "${stage_results[$i]}"
  processor=$((processor + stage_processor[i]))
  if [ "${stage_results[$i]}" = PASS ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
printf '%-58s %5ss %8ss\n' "the whole run, on $cores cores" "$(($(date +%s) - run_started))" \
  "$processor"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
