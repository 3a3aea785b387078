#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every long option a program's --help lists is documented in its manual page.
#   man_options.sh PROGRAM PAGE_SOURCE
set -euo pipefail
program=$1
page=$2
help=$("$program" --help) || { echo "man options: $program --help failed" >&2; exit 1; }
options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
[ -n "$options" ] || { echo "man options: $program --help lists no options" >&2; exit 1; }
missing=()
for option in $options; do
  # roff writes each hyphen of an option as \-.
  grep -qF -- "${option//-/\\-}" "$page" || missing+=("$option")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "man options: $(basename "$page") does not document ${missing[*]} of $(basename "$program")" >&2
  exit 1
fi
