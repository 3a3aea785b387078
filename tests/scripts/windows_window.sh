#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows window program under wine on a virtual X display: cascadium-1.4.exe is started,
# + + Tab typed with xdotool, and F12's picture compared with the capture tool's picture of the
# same keys wherever the clock leaves the screen alone (the backdrop, the frieze, the frame,
# the particle count; not the window's cascade or the frame rate). Then Esc: the window shows
# the exit screen, a key ends it with status 0 and the text on standard output. Then
# --fullscreen with Alt+Enter, --fps with --record, and --vsync.
#
#   tests/scripts/windows_window.sh WINDOWS_BUILD NATIVE_CAPTURE
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: tests/scripts/windows_window.sh WINDOWS_BUILD NATIVE_CAPTURE" >&2
  exit 2
fi
program=$(realpath "$1/cascadium-1.4.exe")
capture=$(realpath "$2")
# shellcheck source=tests/scripts/wine_session.sh
source "$(dirname "$0")/wine_session.sh" display
demo=
on_exit() { [ -n "$demo" ] && kill "$demo" 2>/dev/null; }
fail() {
  echo "windows window: $*" >&2
  exit 1
}

mkdir "$work/shots"
"$wine" "$program" --screenshot-dir "$work/shots" >"$work/out.txt" 2>"$work/err.txt" &
demo=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --name '^Cascadium 1\.4$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$demo" 2>/dev/null || fail "the program ended before its window opened: $(cat "$work/err.txt")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled Cascadium 1.4"
xdotool windowfocus --sync "$window"
xdotool key --delay 50 plus plus Tab

# The capture tool's pictures of the same keys from three clocks and frame times: where all
# three agree the clock changes nothing. One run without the keys shows the keys' own effect.
reference() {
  "$capture" --clock "$1" --frame-time "$2" --frames 30 --keys "$3" --png "$work/$4.png" \
    --scale 4
  pngtopnm "$work/$4.png" >"$work/$4.ppm"
}
reference 36000 0.02 1:+,2:+,3:tab a
reference 50000.5 0.013 1:+,2:+,3:tab b
reference 72000.25 0.031 1:+,2:+,3:tab c
reference 36000 0.02 3:tab plain

compare() {
  python3 - "$work" "$1" <<'PY'
import sys
def read(path):
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        start = at
        while not data[at:at + 1].isspace(): at += 1
        fields.append(data[start:at])
    assert fields[0] == b'P6', path
    return int(fields[1]), int(fields[2]), data[at + 1:]
work, shot = sys.argv[1], sys.argv[2]
w, h, a = read(work + '/a.ppm')
_, _, b = read(work + '/b.ppm')
_, _, c = read(work + '/c.ppm')
_, _, plain = read(work + '/plain.ppm')
sw, sh, s = read(shot)
if (sw, sh) != (w, h):
    print(f'the screenshot is {sw} x {sh}, the capture tool\'s {w} x {h}'); sys.exit(1)
# What the clock changes, in screen pixels (320 x 200, picture pixels from their centres): the
# window the flow buffer is copied into (72 x 152 at 181, 25), and the rate line (row 22 of the
# overlay, y 168 to 175, left of the frame), each with a pixel to spare.
def changing(x, y):
    sx, sy = (x * 320) // w, (y * 200) // h
    return (180 <= sx <= 253 and 24 <= sy <= 177) or (167 <= sy <= 176 and sx < 180)
fixed = differ = keyed = unsteady = 0
for y in range(h):
    for x in range(w):
        i = (y * w + x) * 3
        if changing(x, y):
            continue
        if not a[i:i + 3] == b[i:i + 3] == c[i:i + 3]:
            unsteady += 1
            continue
        fixed += 1
        keyed += a[i:i + 3] != plain[i:i + 3]
        differ += s[i:i + 3] != a[i:i + 3]
# The comparison must cover most of the screen, find the clock changing nothing else, and see
# what the keys changed, or it proves nothing.
if fixed < w * h // 2 or keyed == 0 or unsteady > 0:
    print(f'{fixed} of {w * h} pixels compared, {keyed} showing the keys, {unsteady} that the '
          'clock changes outside the window and the rate line'); sys.exit(2)
if differ:
    print(f'{differ} of the {fixed} pixels the clock does not change differ'); sys.exit(1)
PY
}

# The keys reach the demo a frame or more after xdotool sends them, and F12 takes the picture
# shown at the time: a picture taken too early is taken again.
matched=
why=
for attempt in $(seq 20); do
  xdotool key F12
  shot=$work/shots/cascadium-1.4-$(printf %04d "$attempt").png
  for _ in $(seq 100); do
    [ -s "$shot" ] && break
    sleep 0.1
  done
  [ -s "$shot" ] || fail "F12 saved no picture: $(cat "$work/err.txt")"
  pngtopnm "$shot" >"$work/shot.ppm"
  set +e
  why=$(compare "$work/shot.ppm")
  verdict=$?
  set -e
  [ $verdict -eq 2 ] && fail "$why"
  if [ $verdict -eq 0 ]; then
    matched=$shot
    break
  fi
  sleep 0.3
done
[ -n "$matched" ] || fail "F12's picture is not the capture tool's: $why"

# After Esc the window shows the exit screen (standard output is no terminal here): the capture
# tool's picture of it, each window pixel the picture's pixel under its centre, until a key.
"$capture" --clock 0 --frames 2 --keys 1:esc --png-text "$work/text.png"
pngtopnm "$work/text.png" >"$work/text.ppm"
xdotool key Escape
shown=
for _ in $(seq 50); do
  sleep 0.1
  xwd -id "$window" -silent 2>/dev/null | xwdtopnm >"$work/window.ppm" 2>/dev/null || continue
  if python3 - "$work/window.ppm" "$work/text.ppm" <<'PY'
import sys
def read(path):
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        start = at
        while not data[at:at + 1].isspace(): at += 1
        fields.append(data[start:at])
    return int(fields[1]), int(fields[2]), data[at + 1:]
ww, wh, window = read(sys.argv[1])
tw, th, text = read(sys.argv[2])
for y in range(wh):
    ty = (2 * y + 1) * th // (2 * wh)
    for x in range(ww):
        tx = (2 * x + 1) * tw // (2 * ww)
        i, j = (y * ww + x) * 3, (ty * tw + tx) * 3
        if window[i:i + 3] != text[j:j + 3]: sys.exit(1)
PY
  then
    shown=yes
    break
  fi
done
[ -n "$shown" ] || fail "after Esc the window does not show the exit screen"
kill -0 "$demo" 2>/dev/null || fail "the program ended without waiting for a key on its exit screen"
xdotool key a
status=0
wait "$demo" || status=$?
demo=
[ $status -eq 0 ] || fail "ended with status $status after Esc and a key: $(cat "$work/err.txt")"
head -1 "$work/out.txt" | grep -q '^ CASCADIUM v\.1\.4 *$' ||
  fail "no exit screen on standard output: $(head -c 200 "$work/out.txt")"
grep -q $'\r' "$work/out.txt" && fail "the exit screen has CR LF line ends, not Linux's LF"
unexpected=$(grep -v '^cascadium-1.4: screenshot saved as ' "$work/err.txt" || true)
[ -z "$unexpected" ] || fail "wrote on stderr: $unexpected"

# Fullscreen, a frame rate and a recording: the window covers the display, Alt+Enter gives back
# the window, and the recording made on Windows replays on Linux with every check it holds.
size() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: //p'; }
launch() {
  "$wine" "$program" "$@" >"$work/out.txt" 2>"$work/err.txt" &
  demo=$!
  window=
  for _ in $(seq 300); do
    window=$(xdotool search --name '^Cascadium 1\.4$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    kill -0 "$demo" 2>/dev/null || fail "$* ended before its window opened: $(cat "$work/err.txt")"
    sleep 0.1
  done
  [ -n "$window" ] || fail "$*: no window titled Cascadium 1.4"
  xdotool windowfocus --sync "$window"
}
await_size() {
  for _ in $(seq 100); do
    [ "$(size "$window")" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: the window is $(size "$window"), not $1"
}
leave() {
  xdotool key Escape
  # The exit screen in the window (checked above) until a key; more keys are no matter.
  for _ in $(seq 50); do
    kill -0 "$demo" 2>/dev/null || break
    xdotool key a
    sleep 0.1
  done
  status=0
  wait "$demo" || status=$?
  demo=
  [ $status -eq 0 ] || fail "$1 ended with status $status after Esc: $(cat "$work/err.txt")"
  [ -s "$work/err.txt" ] && fail "$1 wrote on stderr: $(cat "$work/err.txt")"
  head -1 "$work/out.txt" | grep -q '^ CASCADIUM v\.1\.4 *$' || fail "$1: no exit screen"
}
launch --fullscreen --fps 60 --record "$work/run.replay"
await_size 1280x1024 "--fullscreen"
xdotool key plus Tab alt+Return
await_size 960x720 "Alt+Enter"
leave "--fullscreen --fps 60 --record"
"$capture" --replay "$work/run.replay" --dump-screen "$work/replayed.screen" 2>"$work/replay.err" ||
  fail "the recording does not replay on Linux: $(cat "$work/replay.err")"
grep -q '^key [0-9]* tab$' "$work/run.replay" || fail "the recording has no Tab"

launch --vsync
leave "--vsync"

echo "windows window: + + Tab, F12's picture the capture tool's where the clock changes nothing, Esc and the exit screen in the window, a key; --fullscreen and Alt+Enter, --fps with --record (replayed on Linux), --vsync: passed"
