#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows screensaver, cascadium.scr, under wine on a virtual X display, started as Windows
# starts it:
#   /s       fullscreen, showing the capture tool's picture wherever the clock changes nothing;
#            a 2-pixel jitter of the mouse leaves it running, a real move ends it with status 0,
#            and so do a key and a click, with nothing printed;
#   /p HWND  in a window another program made (tests/scripts/preview_window.cpp, built here
#            with mingw-w64), at that window's size; once the window is destroyed (its program
#            going on) it ends with status 0; a handle that names no window is one line and
#            status 1;
#   /c       the settings dialog, driven by keys: 800 particles and the overlay, then OK. The
#            registry holds them and /s then shows "800 Particles"; with no argument the same
#            dialog, whose changes left with Esc (Cancel) are not kept.
#
#   tests/scripts/windows_scr.sh WINDOWS_BUILD NATIVE_CAPTURE
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: tests/scripts/windows_scr.sh WINDOWS_BUILD NATIVE_CAPTURE" >&2
  exit 2
fi
scr=$(realpath "$1/cascadium.scr")
capture=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/scripts/wine_session.sh
source "$here/wine_session.sh" display
started=()
on_exit() { for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done; }
fail() {
  echo "windows scr: $*" >&2
  exit 1
}

x86_64-w64-mingw32-g++ -O1 -static -o "$work/preview_window.exe" "$here/preview_window.cpp" \
  -lgdi32 || fail "cannot build the preview window's program"

# The capture tool's runs of the same keys from three clocks and frame times: what all three
# agree on, the clock changes nothing of.
models() {
  local name=$1 keys=$2 clocks=(36000 50000.5 72000.25) steps=(0.02 0.013 0.031) i
  for i in 0 1 2; do
    "$capture" --clock "${clocks[$i]}" --frame-time "${steps[$i]}" --frames 30 \
      ${keys:+--keys "$keys"} --dump-screen "$work/$name-$i.screen" \
      --dump-palette "$work/$name-$i.palette"
  done
}
models plain ""
# 800 particles are six + from the edition's 500, then Tab for the overlay.
models settings "1:+,2:+,3:+,4:+,5:+,6:+,7:tab"

saver=
# Starts the screensaver in the background with these arguments.
start() {
  "$wine" "$scr" "$@" >"$work/out.txt" 2>"$work/err.txt" &
  saver=$!
  started+=("$saver")
}
# Waits for it to end, with status 0 and nothing printed; $1 says after what.
finish() {
  for _ in $(seq 200); do
    kill -0 "$saver" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$saver" 2>/dev/null && fail "$1: still running 20 seconds on"
  local status=0
  wait "$saver" || status=$?
  [ $status -eq 0 ] || fail "$1: ended with status $status: $(cat "$work/err.txt")"
  if [ -s "$work/out.txt" ] || [ -s "$work/err.txt" ]; then
    fail "$1: printed $(cat "$work/out.txt" "$work/err.txt")"
  fi
}
running() {
  kill -0 "$saver" 2>/dev/null || fail "$1: it ended: $(cat "$work/err.txt")"
}
# The X window named by the pattern, waited for while the screensaver runs.
window_named() {
  local found
  for _ in $(seq 300); do
    found=$(xdotool search --name "$1" 2>/dev/null | head -1) && [ -n "$found" ] && break
    running "before a window named $1 appeared"
    sleep 0.1
  done
  [ -n "$found" ] || fail "no window named $1"
  echo "$found"
}
# Gives the X window $1 the keyboard, once it can take it: one found as it is made may not be
# shown yet.
focus() {
  for _ in $(seq 50); do
    timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the window $1 never took the keyboard"
}
# Waits until the X window $2 (root: the whole display) shows the runs named $3 onwards.
await_picture() {
  local what=$1 id=$2 why verdict
  shift 2
  for _ in $(seq 100); do
    running "$what"
    if [ "$id" = root ]; then xwd -root -silent; else xwd -id "$id" -silent; fi 2>/dev/null |
      xwdtopnm >"$work/shot.ppm" 2>/dev/null || { sleep 0.1; continue; }
    set +e
    why=$(python3 "$here/screen_match.py" "$work/shot.ppm" "$@")
    verdict=$?
    set -e
    [ $verdict -eq 0 ] && return 0
    [ $verdict -eq 2 ] && fail "$what: $why"
    sleep 0.2
  done
  fail "$what: the picture is not the capture tool's: $why"
}
# The three runs of a name, as await_picture takes them.
runs() { run_list=("$work/$1-0" "$work/$1-1" "$work/$1-2"); }
fullscreen() {
  window=$(window_named '^Cascadium$')
  local size
  size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
  [ "$size" = 1280x1024 ] || fail "$1: the window is $size, not the display's 1280x1024"
  runs "$2"
  await_picture "$1" root "${run_list[@]}" ${3:+--keyed "$work/$3-0"}
}
# Waits until the flow window (where the cascade falls) has changed $1 times on the screen:
# the screensaver has drawn, and taken its events, that many frames more.
frames_drawn() {
  local last='' now changes=0
  for _ in $(seq 200); do
    running "$2"
    now=$(xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut 724 152 288 700 | md5sum)
    if [ -n "$last" ] && [ "$now" != "$last" ]; then
      changes=$((changes + 1))
      [ $changes -ge "$1" ] && return 0
    fi
    last=$now
    sleep 0.05
  done
  fail "$2: the cascade stopped moving"
}

# /s with no settings saved: the edition's own run, until the mouse really moves.
xdotool mousemove 600 500
start /s
fullscreen "/s" plain
xdotool mousemove_relative -- 2 0
xdotool mousemove_relative -- -2 2
frames_drawn 3 "a 2-pixel jitter of the mouse"
xdotool mousemove_relative -- 40 30
finish "/s, the mouse moved 40 pixels"

start /s
fullscreen "/s" plain
focus "$window"
xdotool key a
finish "/s, a key"

start /s
fullscreen "/s" plain
xdotool click 1
finish "/s, a click"

# /p: another program's window, which goes while that program runs on.
"$wine" "$work/preview_window.exe" 400 300 >"$work/handle.txt" 2>"$work/preview.err" &
preview=$!
started+=("$preview")
for _ in $(seq 100); do
  [ -s "$work/handle.txt" ] && break
  kill -0 "$preview" 2>/dev/null ||
    fail "the preview window's program ended: $(cat "$work/preview.err")"
  sleep 0.1
done
handle=$(tr -d '\r\n' <"$work/handle.txt")
[ -n "$handle" ] || fail "the preview window's program gave no handle"
start /p "$handle"
shown=$(window_named '^Preview window$')
runs plain
await_picture "/p $handle" "$shown" "${run_list[@]}"
focus "$shown"
xdotool key x
finish "/p, its window destroyed"
kill -0 "$preview" 2>/dev/null || fail "the preview window's program ended, not just its window"
status=0
"$wine" "$scr" /p "$handle" >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ $status -eq 1 ] || fail "/p with a handle of no window: status $status, not 1"
if [ "$(wc -l <"$work/err.txt")" -ne 1 ] ||
  ! grep -q "^cascadium.scr: no window $handle" "$work/err.txt"; then
  fail "/p with a handle of no window said '$(cat "$work/err.txt")'"
fi

# /c: the dialog as a user drives it, Alt and a control's letter, a choice's first character.
saved() {
  "$wine" reg query 'HKCU\Software\Cascadium\Screensaver' /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_SZ *//p"
}
start /c
dialog=$(window_named '^Cascadium Screensaver Settings$')
focus "$dialog"
xdotool key --delay 100 alt+p 8 alt+o Return
finish "/c, 800 particles, the overlay and OK"
[ "$(saved Particles)" = 800 ] || fail "/c saved Particles '$(saved Particles)', not 800"
[ "$(saved Overlay)" = 1 ] || fail "/c saved Overlay '$(saved Overlay)', not 1"

start /s
fullscreen "/s after /c" settings plain
focus "$window"
xdotool key a
finish "/s after /c, a key"

# No argument at all is the settings, as Explorer's Configure starts it.
start
dialog=$(window_named '^Cascadium Screensaver Settings$')
focus "$dialog"
xdotool key --delay 100 alt+p 2 alt+o Escape
finish "no argument, Esc"
if [ "$(saved Particles)" != 800 ] || [ "$(saved Overlay)" != 1 ]; then
  fail "the dialog left with Esc changed the settings: Particles $(saved Particles)," \
    "Overlay $(saved Overlay)"
fi

echo "windows scr: /s fullscreen as the capture tool shows it, past a 2-pixel jitter, ended by a move, a key and a click; /p in another program's window until it goes; /c's settings saved and shown by /s, the dialog with no argument and Esc keeping them: passed"
