#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How fast the capture tool runs as WebAssembly under node against the same tool built natively,
# by processor time (user + system of the program and everything it starts, from the kernel's
# accounting, as bash's `time` reports it), not wall time, which node's start-up and a busy
# machine distort. Both tools are built in Release; each run is the same scripted run, pinned to
# one core, native and WebAssembly alternating (the order swapped every round, so a drift in
# the machine's load falls on both alike), and every pair must print the same digests. Per
# edition it prints the median of each and the ratio native / WebAssembly: 1 is as fast as
# native, 0.5 twice as slow.
#
#   scripts/wasm-ratio.sh [--rounds N] [--frames N] [--core N] [--page] [--no-build]
#
#   --rounds N   rounds of every edition (default 5)
#   --frames N   frames of each run (default 200000, about a second or two natively)
#   --core N     the core to pin the runs to (default 12)
#   --page       the page's worker in Chromium too, by the worker thread's processor time
#                (hosts/web/tests/worker-ratio.mjs; builds the site as scripts/web.sh does)
#   --no-build   take the tools as they are: CASCADIUM_NATIVE_CAPTURE (default
#                build-bench/cascadium-capture) and CASCADIUM_WASM_CAPTURE (default
#                build-wasm/cascadium-capture.js)
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/wasm-ratio.sh [--rounds N] [--frames N] [--core N] [--page] [--no-build]
  --rounds N   rounds of every edition (default 5)
  --frames N   frames of each run (default 200000)
  --core N     the core to pin the runs to (default 12)
  --page       the page's worker in Chromium too, by the worker thread's processor time
  --no-build   take the tools as they are (CASCADIUM_NATIVE_CAPTURE, CASCADIUM_WASM_CAPTURE)
EOF
}
rounds=5
frames=200000
core=12
page=0
build=1
number() {
  [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -ge "${3:-1}" ] || {
    echo "wasm-ratio: $1 must be a whole number of at least ${3:-1} (got '$2')" >&2
    exit 2
  }
}
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds | --frames | --core)
      [ $# -ge 2 ] || {
        echo "wasm-ratio: $1 needs a value" >&2
        exit 2
      }
      case "$1" in
        --rounds) number "$1" "$2" && rounds=$2 ;;
        --frames) number "$1" "$2" && frames=$2 ;;
        --core) number "$1" "$2" 0 && core=$2 ;;
      esac
      shift 2
      ;;
    --page) page=1 && shift ;;
    --no-build) build=0 && shift ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      echo "wasm-ratio: unknown argument '$1'" >&2
      usage >&2
      exit 2
      ;;
  esac
done
cd "$(dirname "$0")/.."
if ! taskset -c "$core" true 2>/dev/null; then
  echo "wasm-ratio: core $core is not one this process may run on" >&2
  exit 2
fi

native=${CASCADIUM_NATIVE_CAPTURE:-$PWD/build-bench/cascadium-capture}
wasm=${CASCADIUM_WASM_CAPTURE:-$PWD/build-wasm/cascadium-capture.js}
if [ "$build" -eq 1 ]; then
  # The benchmarks' Release build (scripts/bench.sh) and the wasm preset, built off the measuring
  # core so it is quiet when the runs begin.
  jobs=$(nproc)
  [ "$jobs" -gt 6 ] && jobs=6
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCASCADIUM_WINDOW=OFF \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-bench -j "$jobs" --target cascadium-capture >/dev/null
  cmake --preset wasm >/dev/null
  cmake --build build-wasm -j "$jobs" --target cascadium-capture >/dev/null
fi
for tool in "$native" "$wasm"; do
  [ -f "$tool" ] || {
    echo "wasm-ratio: $tool is not built" >&2
    exit 1
  }
done

mapfile -t editions < <(sed -n 's/^    \.name = "\([^"]*\)",$/\1/p' editions/profiles.cpp)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# cpu_seconds NAME COMMAND...: runs COMMAND pinned, its digests to $scratch/NAME.out, and prints
# its user + system seconds (to the millisecond).
cpu_seconds() {
  local name=$1 times status=0
  shift
  local TIMEFORMAT='%3U %3S'
  times=$({ time taskset -c "$core" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err"; } 2>&1) ||
    status=$?
  if [ $status -ne 0 ]; then
    echo "wasm-ratio: $* failed ($status):" >&2
    cat "$scratch/$name.err" >&2
    exit 1
  fi
  awk -v t="$times" 'BEGIN { split(t, p, " "); printf "%.3f\n", p[1] + p[2] }'
}
run_native() { cpu_seconds native "$native" "$@"; }
run_wasm() { cpu_seconds wasm scripts/host-run.sh wasm "$wasm" "$@"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "wasm-ratio: $rounds rounds of $frames frames per edition, on core $core"
echo "  native: $native"
echo "  wasm:   $wasm (node $(node --version))"
# What a program costs before its first frame: node's start-up and the module's compilation.
for ((round = 0; round < rounds; ++round)); do
  run_native --clock 36000 --frames 1 >>"$scratch/start.native"
  run_wasm --clock 36000 --frames 1 >>"$scratch/start.wasm"
done
for ((round = 1; round <= rounds; ++round)); do
  for edition in "${editions[@]}"; do
    args=(--clock 36000 --frames "$frames" --edition "$edition")
    if ((round % 2)); then
      run_native "${args[@]}" >>"$scratch/$edition.native"
      run_wasm "${args[@]}" >>"$scratch/$edition.wasm"
    else
      run_wasm "${args[@]}" >>"$scratch/$edition.wasm"
      run_native "${args[@]}" >>"$scratch/$edition.native"
    fi
    if ! cmp -s "$scratch/native.out" "$scratch/wasm.out"; then
      echo "wasm-ratio: edition $edition: the WebAssembly tool's digests differ from the native" \
        "tool's" >&2
      diff "$scratch/native.out" "$scratch/wasm.out" >&2 || true
      exit 1
    fi
  done
  echo "  round $round of $rounds done" >&2
done

printf '\n%-8s %12s %12s %8s   %s\n' edition "native (s)" "wasm (s)" ratio "(processor time, medians of $rounds)"
worst=
for edition in "${editions[@]}"; do
  n=$(median <"$scratch/$edition.native")
  w=$(median <"$scratch/$edition.wasm")
  ratio=$(awk -v n="$n" -v w="$w" 'BEGIN { printf "%.2f", n / w }')
  printf '%-8s %12.3f %12.3f %8s\n' "$edition" "$n" "$w" "$ratio"
  worst=$(printf '%s\n' $worst "$ratio" | sort -g | head -1)
done
printf '%-8s %12.3f %12.3f          (one frame: start-up)\n' start \
  "$(median <"$scratch/start.native")" "$(median <"$scratch/start.wasm")"
echo "lowest ratio: $worst"

if [ "$page" -eq 1 ]; then
  if [ "$build" -eq 1 ]; then
    bash scripts/web.sh build >/dev/null
  fi
  (cd hosts/web/tests && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  echo
  # The browser, its server and the native runs all on the one core, as above.
  CASCADIUM_CAPTURE="$native" CASCADIUM_SITE="$PWD/build-web/site" taskset -c "$core" \
    node hosts/web/tests/worker-ratio.mjs --rounds "$rounds" --frames "$frames"
fi
