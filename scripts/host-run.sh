#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program built by a cross preset on its host: under qemu-user with the cross sysroot for
# aarch64 and armhf, under node for wasm, under wine for windows. The program sees the working directory, its arguments
# and relative file names as a native run would, and its exit status is this script's.
#
#   scripts/host-run.sh aarch64|armhf|wasm|windows PROGRAM [ARGS...]
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: scripts/host-run.sh aarch64|armhf|wasm|windows PROGRAM [ARGS...]" >&2
  exit 2
fi
host=$1
program=$2
shift 2

case "$host" in
  aarch64) exec qemu-aarch64 -L /usr/aarch64-linux-gnu "$program" "$@" ;;
  armhf) exec qemu-arm -L /usr/arm-linux-gnueabihf "$program" "$@" ;;
  wasm)
    # Emscripten names the module PROGRAM.js; a program given without it is found there too.
    [ -f "$program" ] || program=$program.js
    # Debian's node would try to fetch the module's .wasm file as a URL without the flag;
    # NODE_PATH is where Debian keeps the JavaScript modules emscripten's output may ask for.
    NODE_PATH=${NODE_PATH:-/usr/share/nodejs} exec node --no-experimental-fetch "$program" "$@"
    ;;
  windows)
    # Debian keeps the 64-bit wine off PATH. Its prefix is a private one in the Windows build
    # tree unless WINEPREFIX names another, so nothing is made in ~/.wine; its fixme lines are
    # silenced unless WINEDEBUG asks for them, so a program's own one-line errors can be read.
    WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build-windows/wine}
    export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all}
    mkdir -p "$WINEPREFIX"
    exec /usr/lib/wine/wine64 "$program" "$@"
    ;;
  *)
    echo "host-run: unknown host '$host' (aarch64, armhf, wasm or windows)" >&2
    exit 2
    ;;
esac
