# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the tests of the Windows programs under wine share, sourced at their start:
#
#   source tests/scripts/wine_session.sh [display]
#
# makes a scratch folder, $work, and a wine prefix of its own in it ($WINEPREFIX), so no DLL
# of the build tree or of an older prefix can stand in for one a program lacks. With `display`,
# first a virtual X display of 1280 x 1024 ($DISPLAY) for the programs' windows: a prefix's
# wineserver keeps the desktop it made on the X display of its first program, so the display
# comes before the prefix. Making the prefix prints wine's own notes, which go to a log no test
# reads. At exit the test's own on_exit runs (where it defines one), then the wineserver, the
# display and the folder go. $wine is the 64-bit wine, which Debian keeps off PATH.
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
wine_xvfb=
wine_session_end() {
  if declare -F on_exit >/dev/null; then on_exit || true; fi
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$wine_xvfb" ] && kill "$wine_xvfb" 2>/dev/null
  rm -rf "$work"
}
trap wine_session_end EXIT

if [ "${1:-}" = display ]; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
  wine_xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "wine session: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
  fi
  DISPLAY=":$(head -1 "$work/display")"
  export DISPLAY
fi
mkdir "$work/prefix"
if ! "$wine" wineboot --init >"$work/wineboot.log" 2>&1; then
  echo "wine session: cannot make a wine prefix: $(tail -n 3 "$work/wineboot.log")" >&2
  exit 1
fi
