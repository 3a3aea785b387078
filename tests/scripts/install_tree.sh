#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: every file in its GNU place, the installed capture
# tool runs, and the release history (metainfo, Debian changelog) names the project's version.
#   install_tree.sh BUILD_DIR SOURCE_DIR VERSION
# Status 77 (reported as skipped) when a validator is missing; scripts/install-deps.sh installs
# them all.
set -euo pipefail
build=$1
source=$2
version=$3
fail() {
  echo "install tree: $*" >&2
  exit 1
}
for tool in desktop-file-validate appstreamcli man file; do
  if ! command -v "$tool" >/dev/null; then
    echo "install tree: $tool is not installed (scripts/install-deps.sh installs it); skipped" >&2
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

for program in cascadium-1.4 cascadium-1.3 cascadium-1.2 cascadium-early cascadium-capture; do
  [ -x "$prefix/bin/$program" ] || fail "no bin/$program"
done
[ -f "$prefix/share/doc/cascadium/LICENSE" ] || fail "no share/doc/cascadium/LICENSE"
[ ! -e "$prefix/bin/cascadium-icon" ] || fail "the build's icon cutter was installed"
"$prefix/bin/cascadium-capture" --clock 36000 --frames 5 --dump-screen "$scratch/screen" ||
  fail "the installed capture tool failed"
[ "$(stat -c %s "$scratch/screen")" -eq 64000 ] || fail "the installed capture tool's screen dump"

bash "$(dirname "$0")/check_installed.sh" "$prefix" bin

newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$source"/packaging/*.metainfo.xml |
  head -1)
[ "$newest" = "$version" ] ||
  fail "the metainfo's newest release is $newest, the project is $version (packaging/)"
changelog=$(head -1 "$source/packaging/changelog.Debian")
[[ $changelog == "cascadium ($version-"* ]] ||
  fail "packaging/changelog.Debian begins '$changelog', the project is $version"
