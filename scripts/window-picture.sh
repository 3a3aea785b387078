#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's picture of the real window: cascadium-1.4 alone on a 960 x 720 Xvfb
# display (no window manager, so the window covers it), Tab pressed for the overlay, the whole
# display read with xwd after five seconds and turned into a PNG with netpbm.
#   scripts/window-picture.sh [OUTPUT]      (default docs/pictures/window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/pictures/window.png}
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target cascadium-1.4

scratch=$(mktemp -d)
demo=
xvfb=
cleanup() {
  [ -n "$demo" ] && kill "$demo" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 960x720x24 -nolisten tcp 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "window picture: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$scratch/display")"

./build/cascadium-1.4 >/dev/null &
demo=$!
sleep 2
xdotool key Tab
sleep 3
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$scratch/window.png"
xdotool key Escape
wait "$demo"
demo=
mv "$scratch/window.png" "$output"
echo "window picture: $output"
