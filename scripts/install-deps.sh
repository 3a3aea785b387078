#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build, the tests and the window need, when they are missing.
# As root it uses apt-get; otherwise it names what to install and stops.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpng-dev libgif-dev libcli11-dev
  # The capture tool's --video, and the programs its tests decode the videos with.
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev ffmpeg
  xvfb xauth xdotool x11-utils openbox wmctrl libx11-dev libxfixes-dev libxdamage-dev
  # The Wayland window tests: a headless sway of their own, grim for its screenshots, and the
  # libraries their virtual keyboard speaks to the compositor with.
  sway grim libwayland-dev libxkbcommon-dev
  libclang-rt-14-dev hyperfine
  dpkg-dev file lintian desktop-file-utils appstream man-db jq libxml2-utils
  x11-apps netpbm
  # The screensaver's tests run the real XScreenSaver daemon.
  xscreensaver
  emscripten chromium python3
  # The cross builds (presets aarch64, armhf, wasm) and the emulated hosts that run them: the
  # target's libraries come from Debian's multiarch packages; CLI11 is header-only and serves
  # every target from /usr/include; GoogleTest for WebAssembly is built from Debian's source.
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user nodejs googletest
  libpng-dev:arm64 libgif-dev:arm64 libgtest-dev:arm64
  libpng-dev:armhf libgif-dev:armhf libgtest-dev:armhf
  # Windows (preset windows): mingw-w64 with POSIX threads, Debian's zlib for it, and wine to
  # run the programs; SDL2, libpng and giflib are built from Debian's sources
  # (scripts/windows-libraries.sh), which dpkg-dev unpacks.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 unzip
  # The libretro core: the API header, and the real frontend its tests run it in.
  retroarch retroarch-dev ffmpeg
)
# Architectures whose packages are named above.
foreign=(arm64 armhf)

new_arches=()
for arch in "${foreign[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || new_arches+=("$arch")
done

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
  for arch in "${new_arches[@]}"; do echo "  sudo dpkg --add-architecture $arch" >&2; done
  [ ${#new_arches[@]} -eq 0 ] || echo "  sudo apt-get update" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
for arch in "${new_arches[@]}"; do dpkg --add-architecture "$arch"; done
apt-get update -qq || true
apt-get install -y -qq --no-install-recommends "${missing[@]}"
