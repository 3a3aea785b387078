#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, when they are missing.
# As root it uses apt-get; otherwise it names what to install and stops.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpng-dev libgif-dev libcli11-dev
  xvfb xauth xdotool x11-utils openbox wmctrl libx11-dev
  libclang-rt-14-dev hyperfine
  dpkg-dev file lintian desktop-file-utils appstream man-db jq
  x11-apps netpbm
  emscripten chromium python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# The web tests' npm: Debian's, unless a node of another origin brings its own (NodeSource's
# conflicts with Debian's npm package).
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "cascadium: missing Debian packages; install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq || true
apt-get install -y -qq --no-install-recommends "${missing[@]}"
