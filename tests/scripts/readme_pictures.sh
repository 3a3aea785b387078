#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's pictures are what its commands make: each line of the block after the
# "pictures" marker is run with this build's capture tool, writing into a scratch folder, and
# each file it makes must equal the committed one byte for byte.
#   readme_pictures.sh CAPTURE_TOOL SOURCE_DIR
set -euo pipefail
capture=$1
source=$2
fail() {
  echo "README pictures: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mapfile -t commands < <(awk '/^<!-- pictures:/ { marked = 1; next }
  marked && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$source/README.md")
[ ${#commands[@]} -gt 0 ] || fail "no commands after the pictures marker in README.md"
for command in "${commands[@]}"; do
  read -ra words <<<"$command"
  [ "${words[0]}" = build/cascadium-capture ] || fail "not a capture command: $command"
  made=()
  for i in "${!words[@]}"; do
    if [[ ${words[$i]} == docs/pictures/* ]]; then
      made+=("${words[$i]}")
      words[$i]=$scratch/${words[$i]#docs/pictures/}
    fi
  done
  [ ${#made[@]} -gt 0 ] || fail "writes no picture: $command"
  "$capture" "${words[@]:1}" || fail "failed: $command"
  for picture in "${made[@]}"; do
    cmp -s "$scratch/${picture#docs/pictures/}" "$source/$picture" ||
      fail "$picture is not what the README's command makes: $command"
  done
done
echo "README pictures: ${#commands[@]} commands, each made its picture byte for byte"
