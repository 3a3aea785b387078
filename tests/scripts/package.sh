#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a user receives it: built by CPack from this build, unpacked into a
# scratch root with dpkg-deb, its programs run from there and its contents checked, then
# lintian over it. Building the package stages an install of its own, which must leave the
# record of an install made before it as it was, for the uninstall target.
#   package.sh BUILD_DIR VERSION EDITION...   (the editions the build makes programs of)
# Status 77 (reported as skipped) when a Debian packaging tool is missing; scripts/install-deps.sh
# installs them all.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
shift 2
editions=("$@")
# shellcheck source=tests/scripts/check_preamble.sh
source "$(dirname "$0")/check_preamble.sh" package cpack dpkg-deb dpkg-shlibdeps file lintian \
  desktop-file-validate appstreamcli man xmllint
keep_build_records "$build" "$scratch"

# An install before the package, as the README gives them, to be uninstalled after it.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

# Built outside the build folder's own _CPack_Packages, so a cpack run by hand is not disturbed.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages, not one"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = cascadium ] || fail "the package is not named cascadium"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), the project is $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libpng16-16 libgif7; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library (dpkg-shlibdeps found: $depends)"
done
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes; Depends: $depends"

root=$scratch/root
dpkg-deb -x "$deb" "$root"

# The unpacked capture tool gives the build's own bytes for a run that uses every part of the
# demo and ends by Esc.
run=(--clock 36000 --frames 400 --keys 1:tab,40:+,80:space,120:-,300:esc)
dumps=(--dump-buffer buffer --dump-screen screen --dump-palette palette
       --dump-particles particles --dump-text text)
mkdir "$scratch/built" "$scratch/unpacked"
(cd "$scratch/built" && "$build/cascadium-capture" "${run[@]}" "${dumps[@]}") ||
  fail "the build's capture tool failed"
(cd "$scratch/unpacked" && "$root/usr/bin/cascadium-capture" "${run[@]}" "${dumps[@]}") ||
  fail "the unpacked capture tool failed"
for dump in buffer screen palette particles text; do
  cmp -s "$scratch/built/$dump" "$scratch/unpacked/$dump" ||
    fail "the unpacked capture tool's $dump differs from the build's"
done
# Its video writer's module, found from the unpacked tool's folder, writes the build's bytes.
if grep -q '^CASCADIUM_VIDEO:BOOL=ON$' "$build/CMakeCache.txt"; then
  (cd "$scratch/built" && "$build/cascadium-capture" --clock 36000 --frames 20 --video run.mkv) ||
    fail "the build's capture tool wrote no video"
  (cd "$scratch/unpacked" && "$root/usr/bin/cascadium-capture" --clock 36000 --frames 20 \
      --video run.mkv) || fail "the unpacked capture tool wrote no video"
  cmp -s "$scratch/built/run.mkv" "$scratch/unpacked/run.mkv" ||
    fail "the unpacked capture tool's video differs from the build's"
fi

# Each program answers --version from the unpacked root with its name and the project's version.
[ ${#editions[@]} -gt 0 ] || fail "no editions given"
for edition in "${editions[@]}"; do
  program=$root/usr/games/cascadium-$edition
  [ -x "$program" ] || fail "no usr/games/cascadium-$edition in the package"
  status=0
  output=$("$program" --version 2>&1) || status=$?
  [ $status -eq 0 ] || fail "cascadium-$edition --version: status $status: $output"
  [[ $output == "cascadium-$edition $version "* ]] ||
    fail "cascadium-$edition --version does not name the program and $version: $output"
done

bash "$(dirname "$0")/check_installed.sh" "$root/usr" games
# What only the package holds: Debian's changelog and the lintian overrides.
changelog=$root/usr/share/doc/cascadium/changelog.Debian.gz
[ -f "$changelog" ] || fail "no usr/share/doc/cascadium/changelog.Debian.gz in the package"
[[ $(gzip -dc "$changelog" | head -1) == "cascadium ($version-1)"* ]] ||
  fail "the package's changelog does not begin with cascadium ($version-1)"
grep -q '^cascadium: ' "$root/usr/share/lintian/overrides/cascadium" ||
  fail "no lintian overrides for cascadium in the package"

# The install made before the package is still the one the uninstall target removes.
uninstall_leaves_nothing "$build" "$prefix" "$scratch/uninstall.log"

# lintian: no error and no warning (the two deliberate ones are overridden in the package).
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$scratch/lintian.log" || true
if grep -qE '^[EW]: ' "$scratch/lintian.log"; then
  fail "lintian reports errors or warnings"
fi
echo "package: lintian: $(grep -cE '^[EWIPX]: ' "$scratch/lintian.log" || true) tags, none an error or a warning"
