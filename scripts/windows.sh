#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows edition: the libraries from Debian's sources, the four window programs, the capture
# tool, the screensaver and the headless tests as static programs, and the zip, all into
# build-windows/ (cmake --preset windows, with Debian's mingw-w64); and their tests under wine.
#   scripts/windows.sh        build the libraries (once), the programs and the zip
#   scripts/windows.sh test   build them and run the Windows tests: the suite under wine, the
#                             golden runs through the Windows capture tool (from the native
#                             build/cascadium_golden_tests), the zip unpacked in a fresh wine
#                             prefix, the window and the screensaver under wine on Xvfb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
mode=${1:-build}
case "$mode" in
  build | test) ;;
  *)
    echo "usage: scripts/windows.sh [build|test]" >&2
    exit 2
    ;;
esac

# The private wine prefix every run here uses (scripts/host-run.sh's), made once before anything
# runs in it (the build's test discovery, the tests in parallel); making it prints wine's own
# notes, which no test should read.
export WINEDEBUG=-all
export WINEPREFIX=$PWD/build-windows/wine
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  /usr/lib/wine/wine64 wineboot --init >build-windows/wineboot.log 2>&1
  /usr/lib/wine/wineserver -w
fi

bash scripts/windows-libraries.sh build-windows/libraries
cmake --preset windows >/dev/null
cmake --build build-windows -j "$jobs"
cmake --build build-windows --target windows-zip
# The zip just made: the newest, should a build tree also hold an earlier version's.
zip=$(ls -t build-windows/cascadium-*-windows-x64.zip | head -n 1)

if [ "$mode" = build ]; then
  echo "windows: the programs are in build-windows/, the zip is $zip"
  exit 0
fi

status=0
# One wine server for the prefix while the suite's shards and the golden runs start wine side by
# side: a wine that starts as the last one's server is shutting down fails at once (status 1,
# in milliseconds, with nothing said). Ended once they are done.
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

# The headless suite under wine, a shard per core. Standard error goes to a file: wine writing
# into a pipe makes every run take seconds.
pids=()
for ((shard = 0; shard < jobs; shard++)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard timeout 900 \
    scripts/host-run.sh windows build-windows/cascadium_tests.exe --gtest_brief=1 \
    >"build-windows/suite-$shard.log" 2>&1 &
  pids+=($!)
done
suite=0
for shard in "${!pids[@]}"; do
  if wait "${pids[$shard]}"; then
    tail -n 3 "build-windows/suite-$shard.log"
  else
    suite=1
    cat "build-windows/suite-$shard.log"
  fi
done
echo "windows: the suite under wine: $([ $suite -eq 0 ] && echo passed || echo FAILED)"
[ $suite -eq 0 ] || status=1

# The golden runs through the Windows capture tool, from the native test program.
if [ ! -x build/cascadium_golden_tests ]; then
  echo "windows: the golden runs need the native build's build/cascadium_golden_tests" >&2
  exit 1
fi
CASCADIUM_GOLDEN_CAPTURE="$PWD/build-windows/cascadium-capture.exe" \
  CASCADIUM_GOLDEN_LAUNCHER="$PWD/scripts/host-run.sh windows" \
  ctest --test-dir build --output-on-failure -j "$jobs" -R '^Golden/' || status=1
/usr/lib/wine/wineserver -k 2>/dev/null || true
trap - EXIT

# The zip as a user unpacks it: into an empty folder, in a wine prefix of its own, so nothing
# built here (no DLL of the build tree) can stand in for what is missing from it.
bash tests/scripts/windows_zip.sh "$zip" build/cascadium-capture || status=1

# The window under wine on a virtual X display: keys, F12's picture, Esc and the exit screen.
bash tests/scripts/windows_window.sh build-windows build/cascadium-capture || status=1

# The screensaver as Windows starts it: /s until the mouse moves, /p in another program's
# window, /c's dialog and the settings it saves.
bash tests/scripts/windows_scr.sh build-windows build/cascadium-capture || status=1

echo "windows: $([ $status -eq 0 ] && echo passed || echo FAILED)"
exit $status
