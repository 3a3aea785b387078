#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The golden runs of tests/golden_runs.txt.
#
#   scripts/golden.sh regenerate   rewrites the table's sha256 values from this tree's x86 build
#                                  and names each dump that changed; only for a change that is
#                                  meant to alter output, whose commit then says what and why
#   scripts/golden.sh check [NAME] replays the table through build/'s capture tool, or through
#                                  the one built for preset NAME, run on its host by
#                                  scripts/host-run.sh NAME (CASCADIUM_GOLDEN_CAPTURE, when set,
#                                  names that tool instead of build-NAME/cascadium-capture)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/golden.sh regenerate | check [PRESET]" >&2
  exit 2
}

build_native() {
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j 8 --target "$@"
}

case "${1:-}" in
  regenerate)
    [ $# -eq 1 ] || usage
    build_native cascadium-capture cascadium_golden_regenerate
    build/cascadium_golden_regenerate tests/golden_runs.txt
    ;;
  check)
    [ $# -le 2 ] || usage
    build_native cascadium-capture cascadium_golden_tests
    if [ $# -eq 2 ]; then
      tool=build-$2/cascadium-capture
      # Windows programs are .exe files.
      [ -f "$tool.exe" ] && tool=$tool.exe
      export CASCADIUM_GOLDEN_CAPTURE="${CASCADIUM_GOLDEN_CAPTURE:-$tool}"
      export CASCADIUM_GOLDEN_LAUNCHER="scripts/host-run.sh $2"
    fi
    build/cascadium_golden_tests
    ;;
  *)
    usage
    ;;
esac
