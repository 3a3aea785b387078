#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `cmake --install` into a scratch prefix: every file in its GNU place and nothing only the
# package needs, the installed capture tool runs, and the release history (metainfo, Debian
# changelog) names the project's version; then the uninstall target takes it all away again,
# from a prefix and from a DESTDIR.
#   install_tree.sh BUILD_DIR SOURCE_DIR VERSION EDITION...   (the editions the build makes
#                                                            programs of)
# Status 77 (reported as skipped) when a validator is missing; scripts/install-deps.sh installs
# them all.
set -euo pipefail
build=$1
source=$2
version=$3
shift 3
editions=("$@")
# shellcheck source=tests/scripts/check_preamble.sh
source "$(dirname "$0")/check_preamble.sh" "install tree" desktop-file-validate appstreamcli man \
  file xmllint

keep_build_records "$build" "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

[ ${#editions[@]} -gt 0 ] || fail "no editions given"
for program in "${editions[@]/#/cascadium-}" cascadium-capture; do
  [ -x "$prefix/bin/$program" ] || fail "no bin/$program"
done
[ -f "$prefix/share/doc/cascadium/LICENSE" ] || fail "no share/doc/cascadium/LICENSE"
[ ! -e "$prefix/bin/cascadium-icon" ] || fail "the build's icon cutter was installed"
"$prefix/bin/cascadium-capture" --clock 36000 --frames 5 --dump-screen "$scratch/screen" ||
  fail "the installed capture tool failed"
[ "$(stat -c %s "$scratch/screen")" -eq 64000 ] || fail "the installed capture tool's screen dump"
# The video writer's FFmpeg half is a module the installed tool finds from its own folder.
if grep -q '^CASCADIUM_VIDEO:BOOL=ON$' "$build/CMakeCache.txt"; then
  "$prefix/bin/cascadium-capture" --clock 36000 --frames 5 --video "$scratch/run.mkv" ||
    fail "the installed capture tool wrote no video"
  [ -s "$scratch/run.mkv" ] || fail "the installed capture tool's video is empty"
fi

bash "$(dirname "$0")/check_installed.sh" "$prefix" bin
# The Debian changelog and the lintian overrides are the package's alone.
[ ! -e "$prefix/share/doc/cascadium/changelog.Debian.gz" ] ||
  fail "share/doc/cascadium/changelog.Debian.gz installed outside the package"
[ ! -e "$prefix/share/lintian" ] || fail "share/lintian installed outside the package"

uninstall_leaves_nothing "$build" "$prefix" "$scratch/uninstall.log"
# Under a DESTDIR, as packagers stage an install, the record holds the staged paths. The prefix
# is one no machine has, so a record that lost the DESTDIR could remove nothing real.
DESTDIR=$scratch/staged cmake --install "$build" --prefix /nonexistent/usr \
  >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install under a DESTDIR failed"; }
[ -x "$scratch/staged/nonexistent/usr/bin/cascadium-capture" ] ||
  fail "no bin/cascadium-capture under the DESTDIR"
uninstall_leaves_nothing "$build" "$scratch/staged" "$scratch/uninstall.log"

newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$source"/packaging/*.metainfo.xml |
  head -1)
[ "$newest" = "$version" ] ||
  fail "the metainfo's newest release is $newest, the project is $version (packaging/)"
changelog=$(head -1 "$source/packaging/changelog.Debian")
[[ $changelog == "cascadium ($version-"* ]] ||
  fail "packaging/changelog.Debian begins '$changelog', the project is $version"
