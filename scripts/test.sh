#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up on a fresh Debian machine, builds every program and runs every test, stage
# by stage: each under a heading of its own, ctest's output kept to the failures and its
# summary, and at the end a table of the stages with their times and PASS or FAIL. A failing
# stage does not stop the later ones; it fails the script, whose last line says how many
# stages passed and failed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stage_names=()
stage_seconds=()
stage_results=()
# stage NAME FUNCTION: runs FUNCTION (stopping it at its first failing command) under a heading.
stage() {
  local name=$1 started status=0
  shift
  printf '\n==== %s ====\n' "$name"
  started=$(date +%s)
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  set -e
  stage_names+=("$name")
  stage_seconds+=($(($(date +%s) - started)))
  stage_results+=("$([ $status -eq 0 ] && echo PASS || echo FAIL)")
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

setup() {
  bash scripts/install-deps.sh
}

native_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs"
}

native_suite() {
  suite --test-dir build -j "$jobs"
}

# The web edition: the site built with emscripten, and its tests in Chromium against the capture
# tool just built. They come before the other suites, while nothing else runs, since they also
# time the page against the native tool.
web() {
  bash scripts/web.sh test
}

# A build with CMake's own default generator (Make, which Debian's packaging helpers use too),
# from an empty folder, since a fault of one generator alone (an output folder only Ninja makes)
# shows only in a fresh tree: the programs, and their install tree staged under a temporary
# DESTDIR, checked and uninstalled again. Not the suite: the Ninja build ran it above.
default_generator() {
  rm -rf build-make
  env -u CMAKE_GENERATOR cmake -S . -B build-make -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCASCADIUM_BENCHMARKS=OFF
  cmake --build build-make -j "$jobs"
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
  cmake --build build-sanitize -j "$jobs"
  suite --test-dir build-sanitize -j "$jobs" -LE soak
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
  cmake --build build-soft-extended -j "$jobs"
  suite --test-dir build-soft-extended -j "$jobs" -LE soak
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
  cmake --preset "$host"
  cmake --build "build-$host" -j "$jobs"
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

stage "setup: the packages" setup
stage "native: build" native_build
stage "native: the suite" native_suite
stage "web: the page in Chromium" web
stage "default generator: build, install tree, uninstall" default_generator
stage "sanitizers: the suite" sanitized
stage "fuzz: short runs" fuzz
stage "soft extended: the suite" soft_extended
stage "windows: the programs, the zip and their tests under wine" windows
for host in aarch64 armhf wasm; do
  stage "$host: the suite and the golden runs" other_host "$host"
done

passed=0
failed=0
printf '\n==== stages ====\n'
for i in "${!stage_names[@]}"; do
  printf '%-52s %6ss  %s\n' "${stage_names[$i]}" "${stage_seconds[$i]}" "${stage_results[$i]}"
  if [ "${stage_results[$i]}" = PASS ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
