#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows zip as a user meets it: unpacked into an empty folder and run in a wine prefix
# made for the purpose, so no DLL of the build tree or of an older prefix can stand in for one
# the programs lack. Every program, the screensaver among them, answers --version; the capture
# tool makes a golden run whose dumps and PNG must be the native tool's bytes; README.txt and
# LICENSE.txt are there.
#
#   tests/scripts/windows_zip.sh ZIP NATIVE_CAPTURE
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: tests/scripts/windows_zip.sh ZIP NATIVE_CAPTURE" >&2
  exit 2
fi
zip=$(realpath "$1")
native=$(realpath "$2")
# shellcheck source=tests/scripts/wine_session.sh
source "$(dirname "$0")/wine_session.sh"
failures=0
fail() {
  echo "windows zip: $*" >&2
  failures=$((failures + 1))
}

mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$zip")
folder=$work/unpacked/$(basename "$zip" .zip)
[ -d "$folder" ] || { echo "windows zip: no folder $(basename "$folder") in the zip" >&2; exit 1; }
expected="LICENSE.txt README.txt cascadium-1.2.exe cascadium-1.3.exe cascadium-1.4.exe cascadium-capture.exe cascadium-early.exe cascadium.scr"
listed=$(find "$folder" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ' | sed 's/ $//')
[ "$listed" = "$expected" ] || fail "holds '$listed', not '$expected'"
grep -q "F12" "$folder/README.txt" || fail "README.txt does not name the keys"
grep -q "cascadium.scr" "$folder/README.txt" || fail "README.txt does not name the screensaver"
# Windows starts a screensaver as a GUI program, which opens no console window.
headers=$(x86_64-w64-mingw32-objdump -p "$folder/cascadium.scr")
grep -q '^Subsystem.*(Windows GUI)$' <<<"$headers" || fail "cascadium.scr is not a GUI program"

cd "$work"
for program in "$folder"/*.exe "$folder"/*.scr; do
  name=$(basename "$program" .exe)
  if ! "$wine" "$program" --version >"$work/out.txt" 2>"$work/err.txt"; then
    fail "$name --version failed: $(head -c 300 "$work/err.txt")"
    continue
  fi
  version=$("$native" --version)
  case "$name" in
    cascadium-capture | cascadium.scr)
      # Both carry every edition and say so alike, the capture tool as the native tool does.
      want=${version/#cascadium-capture/$name}
      [ "$(tr -d '\r' <"$work/out.txt")" = "$want" ] ||
        fail "$name --version printed '$(cat "$work/out.txt")', not '$want'" ;;
    *) grep -q "^$name " "$work/out.txt" || fail "$name --version printed '$(cat "$work/out.txt")'" ;;
  esac
  [ -s "$work/err.txt" ] && fail "$name --version wrote on stderr: $(head -c 300 "$work/err.txt")"
done

# A golden run (1.4 from ten o'clock with keys and Esc) in both tools, every output compared.
run=(--edition 1.4 --clock 36000 --frames 300 --keys "10:+,20:+,30:tab,40:space,299:esc")
outputs=(--dump-buffer buffer --dump-screen screen --dump-palette palette
  --dump-particles particles --dump-text text --png png --record replay)
mkdir "$work/windows" "$work/linux"
(cd "$work/windows" && "$wine" "$folder/cascadium-capture.exe" "${run[@]}" \
  "${outputs[@]}" >stdout.txt 2>stderr.txt) || fail "the golden run failed: $(cat "$work/windows/stderr.txt")"
(cd "$work/linux" && "$native" "${run[@]}" "${outputs[@]}" >stdout.txt 2>stderr.txt)
for ((i = 1; i < ${#outputs[@]}; i += 2)); do
  file=${outputs[$i]}
  cmp -s "$work/windows/$file" "$work/linux/$file" || fail "the golden run's $file differs from Linux's"
done
cmp -s "$work/windows/stdout.txt" "$work/linux/stdout.txt" || fail "the golden run's standard output differs"

if [ $failures -eq 0 ]; then
  echo "windows zip: unpacked in a fresh prefix, every program runs, the golden run's bytes are Linux's: passed"
fi
[ $failures -eq 0 ]
