#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what an installation put under a prefix: a desktop entry per program that validates
# and runs a program that is there, its icon at every hicolor size, the AppStream metainfo,
# manual pages that man shows without a warning, cascadium running every edition, the
# documentation, and the XScreenSaver hack with its settings file.
#   check_installed.sh PREFIX PROGRAM_DIR      (PROGRAM_DIR: where the demos are, under PREFIX)
# One line on stderr and status 1 at the first fault.
set -euo pipefail
prefix=$1
programs=$2
fail() {
  echo "installed files: $*" >&2
  exit 1
}
shopt -s nullglob

entries=("$prefix"/share/applications/*.desktop)
[ ${#entries[@]} -eq 4 ] || fail "${#entries[@]} desktop entries, not one per program"
for entry in "${entries[@]}"; do
  desktop-file-validate "$entry" || fail "$(basename "$entry") does not validate"
  # Every command line of the entry (its actions too) names an installed program and options
  # it takes: without a display, options it refuses give status 2, accepted ones status 1.
  while read -r command arguments; do
    [ -x "$prefix/$programs/$command" ] || fail "$(basename "$entry") runs $command, not installed"
    status=0
    # shellcheck disable=SC2086  # the entry's arguments, split as the desktop splits them
    env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/$programs/$command" $arguments 2>/dev/null ||
      status=$?
    [ $status -eq 1 ] || fail "$(basename "$entry"): '$command $arguments' gives status $status"
  done < <(sed -n 's/^Exec=//p' "$entry")
  # The menu's main action is a pace a person can watch; the unthrottled loop is an action
  # of its own, named for what it is.
  main=$(sed -n '0,/^Exec=/s/^Exec=//p' "$entry")
  [[ $main == *" --vsync" ]] ||
    fail "$(basename "$entry") starts '$main', not at the display's refresh"
  grep -q '^Name=Unthrottled' "$entry" || fail "$(basename "$entry") has no unthrottled action"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for size in 16 22 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}x$size icon $icon"
    file -b "$png" | grep -q "^PNG image data, $size x $size," ||
      fail "$icon's ${size}x$size icon is $(file -b "$png")"
  done
done

# cascadium runs each installed edition's own program, from the folder it stands in.
for entry in "${entries[@]}"; do
  edition=$(basename "$entry" .desktop)
  edition=${edition#cascadium-}
  version=$("$prefix/$programs/cascadium" --edition "$edition" --version) ||
    fail "cascadium --edition $edition fails"
  [[ $version == "cascadium-$edition "* ]] || fail "cascadium --edition $edition runs '$version'"
done

metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] || fail "${#metainfo[@]} metainfo files, not one"
if ! log=$(appstreamcli validate --no-net "${metainfo[0]}" 2>&1); then
  echo "$log" >&2
  fail "$(basename "${metainfo[0]}") does not validate"
fi
for launchable in $(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' \
    "${metainfo[0]}"); do
  [ -f "$prefix/share/applications/$launchable" ] || fail "metainfo launches $launchable, not there"
done

for page in man1/cascadium-capture.1.gz man6/cascadium.6.gz man6/cascadium-1.4.6.gz \
    man6/cascadium-1.3.6.gz man6/cascadium-1.2.6.gz man6/cascadium-early.6.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/$page" 2>&1 >/dev/null) ||
    fail "man cannot show $page"
  [ -z "$warnings" ] || fail "$page: $warnings"
done

[ -f "$prefix/share/doc/cascadium/README.md" ] || fail "no README in share/doc/cascadium"
head -1 "$prefix/share/doc/cascadium/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "share/doc/cascadium/copyright is not in the machine-readable format"

# The libretro core where Debian's RetroArch looks for cores, and its info file beside theirs.
cores=("$prefix"/lib/*/libretro/cascadium_libretro.so)
[ ${#cores[@]} -eq 1 ] || fail "${#cores[@]} libretro cores under lib/<triplet>/libretro, not one"
file -b "${cores[0]}" | grep -q "shared object" || fail "the libretro core is $(file -b "${cores[0]}")"
info=$prefix/share/libretro/info/cascadium_libretro.info
[ -f "$info" ] || fail "no share/libretro/info/cascadium_libretro.info"
grep -qx 'supports_no_game = "true"' "$info" || fail "the core's info file does not say it needs no content"
grep -q '^display_name = "Cascadium"$' "$info" || fail "the core's info file names no display name"

# The screensaver where XScreenSaver looks for hacks, answering as itself, and the settings file
# its dialog reads, which names it.
hack=$prefix/libexec/xscreensaver/cascadium-hack
[ -x "$hack" ] || fail "no libexec/xscreensaver/cascadium-hack"
[[ $("$hack" --version) == "cascadium-hack "* ]] || fail "cascadium-hack --version does not name it"
settings=$prefix/share/xscreensaver/config/cascadium-hack.xml
[ -f "$settings" ] || fail "no share/xscreensaver/config/cascadium-hack.xml"
xmllint --noout "$settings" || fail "cascadium-hack.xml is not well-formed XML"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$settings")" = cascadium-hack ] ||
  fail "cascadium-hack.xml does not name the hack"
