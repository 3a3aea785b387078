# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the install checks begin with, sourced by each after its arguments are read:
#   source "$(dirname "$0")/check_preamble.sh" NAME TOOL...
# Gives fail MESSAGE (one line "NAME: MESSAGE" on standard error, then status 1) and $scratch,
# a new folder removed with everything in it when the check ends. A TOOL that is not installed
# ends the check at once with status 77, which ctest reports as skipped.
check_name=$1
shift
fail() {
  echo "$check_name: $*" >&2
  exit 1
}
for tool in "$@"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$check_name: $tool is not installed (scripts/install-deps.sh installs it); skipped" >&2
    exit 77
  fi
done
# The build's install records, which an install rewrites, are put back as they were at the end
# once the check has set them aside (keep_build_records "$build" "$scratch").
# shellcheck source=tests/scripts/build_records.sh
source "$(dirname "${BASH_SOURCE[0]}")/build_records.sh"
scratch=$(mktemp -d)
trap 'restore_build_records; rm -rf "$scratch"' EXIT
