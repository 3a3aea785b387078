#!/usr/bin/env bash
# Runs a program built by a cross preset on its host: under qemu-user with the cross sysroot for
# aarch64 and armhf, under node for wasm. The program sees the working directory, its arguments
# and relative file names as a native run would, and its exit status is this script's.
#
#   scripts/host-run.sh aarch64|armhf|wasm PROGRAM [ARGS...]
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: scripts/host-run.sh aarch64|armhf|wasm PROGRAM [ARGS...]" >&2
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
  *)
    echo "host-run: unknown host '$host' (aarch64, armhf or wasm)" >&2
    exit 2
    ;;
esac
