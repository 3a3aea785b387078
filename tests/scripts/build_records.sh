# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the install tests. They install from a build its user may also have installed from
# for real, and every install rewrites the build's records of it: installed_files.txt, which
# the uninstall target reads, and CMake's install_manifest.txt. keep_build_records BUILD
# SCRATCH sets them aside; restore_build_records, from the tests' exit trap, puts each back as
# it was, or removes it where there was none.
keep_build_records() {
  records_build=$1
  records_kept=$2/kept-records
  mkdir -p "$records_kept"
  local record
  for record in installed_files.txt install_manifest.txt; do
    if [ -e "$records_build/$record" ]; then
      cp -p "$records_build/$record" "$records_kept/$record"
    fi
  done
}
restore_build_records() {
  [ -n "${records_kept:-}" ] || return 0
  local record
  for record in installed_files.txt install_manifest.txt; do
    if [ -e "$records_kept/$record" ]; then
      cp -p "$records_kept/$record" "$records_build/$record"
    else
      rm -f "$records_build/$record"
    fi
  done
}

# uninstall_leaves_nothing BUILD ROOT LOG: the uninstall target removes every file and link
# under ROOT and the project's own folders, and a second uninstall, with nothing recorded,
# fails rather than report success. One line and status 1 at the first fault.
uninstall_leaves_nothing() {
  local build=$1 root=$2 log=$3 left
  cmake --build "$build" --target uninstall >"$log" 2>&1 ||
    { cat "$log" >&2; fail "the uninstall target failed"; }
  left=$(find "$root" ! -type d -printf '%P\n' | head -3)
  [ -z "$left" ] || fail "uninstall left files under $root: $left"
  left=$(find "$root" -type d -name 'cascadium*' -printf '%P\n' | head -3)
  [ -z "$left" ] || fail "uninstall left the folder $left"
  [ ! -e "$build/installed_files.txt" ] || fail "uninstall left its record, installed_files.txt"
  if cmake --build "$build" --target uninstall >"$log" 2>&1; then
    fail "a second uninstall, with nothing recorded, reported success"
  fi
  grep -q 'nothing to remove' "$log" || { cat "$log" >&2; fail "a second uninstall did not say why it failed"; }
}
