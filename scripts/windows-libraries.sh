#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows libraries the windows preset links (SDL2 with only its video, events and
# timer parts, libpng, giflib) from Debian's own source packages of the versions the Linux build
# uses, with mingw-w64, into PREFIX. zlib is Debian's libz-mingw-w64-dev. Does nothing when
# PREFIX is already complete.
#
#   scripts/windows-libraries.sh PREFIX
#
# apt has no source lists here, so it is given a private one: a deb-src line for each mirror and
# suite of the system's own deb lines, with state and cache folders of its own under
# PREFIX's parent, so the system's apt set-up is untouched.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: scripts/windows-libraries.sh PREFIX" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
stamp=$prefix/complete
packages=(libsdl2 libpng1.6 giflib)
binaries=(libsdl2-dev libpng-dev libgif-dev)

# A package's installed version (the build machine's architecture's, among multiarch copies).
version_of() { dpkg-query -W -f='${Version}' "$1:$(dpkg --print-architecture)"; }
# The versions wanted are those of the Linux build's packages, so a new Debian point release
# rebuilds the prefix.
wanted=""
for binary in "${binaries[@]}"; do
  wanted+="$binary $(version_of "$binary")"$'\n'
done
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(printf '%s' "$wanted")" ]; then
  exit 0
fi
rm -rf "$prefix"
mkdir -p "$prefix"
work=$prefix.work
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/src"

# deb-src lines from the system's own: one-line lists and deb822 .sources files alike.
sources=$work/sources.list
{
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$list"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris != "") {
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) {
            line = "deb-src"
            if (signed != "") line = line " [signed-by=" signed "]"
            print line " " u[i] " " s[j] " " components
          }
        }
        types = uris = suites = components = signed = ""
      }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[[:space:]]*/, ""); components = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); signed = $0 }
      END { flush() }
    ' "$file"
  done
} >"$sources"
if [ ! -s "$sources" ]; then
  echo "windows-libraries: no deb lines in apt's configuration to take the sources from" >&2
  exit 1
fi
apt_options=(-o "Dir::Etc::SourceList=$sources" -o "Dir::Etc::SourceParts=-"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::Archives=$work/archives"
  -o "Dir::Cache=$work/cache" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
mkdir -p "$work/cache"
# A suite without sources (some security mirrors) gives a 404, which is no matter as long as
# the suite with the package answers.
apt-get "${apt_options[@]}" update -qq >"$work/update.log" 2>&1 || true
cd "$work/src"
for i in "${!packages[@]}"; do
  version=$(version_of "${binaries[$i]}")
  # The exact version where a suite serves it; else the newest one served (the security suite
  # may list a version whose files it does not serve).
  fetched=""
  for candidate in "$version" $(apt-cache "${apt_options[@]}" showsrc "${packages[$i]}" |
      sed -n 's/^Version: //p' | sort -u -V -r); do
    if apt-get "${apt_options[@]}" source -qq --download-only "${packages[$i]}=$candidate" \
        >>"$work/source.log" 2>&1; then
      fetched=$candidate
      break
    fi
  done
  if [ -z "$fetched" ]; then
    echo "windows-libraries: could not fetch the source of ${packages[$i]}:" >&2
    tail -n 5 "$work/source.log" >&2
    exit 1
  fi
  [ "$fetched" = "$version" ] ||
    echo "windows-libraries: ${packages[$i]} $version is not served; building $fetched" >&2
done
for dsc in *.dsc; do
  dpkg-source --no-check -x "$dsc" >>"$work/source.log" 2>&1
done

jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
toolchain=$root/cmake/x86_64-w64-mingw32.cmake
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCASCADIUM_WINDOWS_PREFIX="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")

# SDL2: static, only video (its Windows driver), events and timer; the joystick, haptic,
# sensor, audio and the rest are left out, so the program depends on nothing beyond Windows.
sdl=$(echo libsdl2-*/)
cmake -S "$sdl" -B "$work/build-sdl2" "${common[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
  -DSDL_TEST=OFF -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
  -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_RENDER=ON -DSDL_VIDEO=ON -DSDL_EVENTS=ON -DSDL_TIMERS=ON -DSDL_LOADSO=ON \
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DIRECTX=OFF -DSDL_WASAPI=OFF \
  -DSDL_RENDER_D3D=OFF >"$work/sdl2.log" 2>&1
cmake --build "$work/build-sdl2" -j "$jobs" >>"$work/sdl2.log" 2>&1
cmake --install "$work/build-sdl2" >>"$work/sdl2.log" 2>&1

# libpng, static, over Debian's mingw zlib.
png=$(echo libpng1.6-*/)
cmake -S "$png" -B "$work/build-png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include >"$work/png.log" 2>&1
cmake --build "$work/build-png" -j "$jobs" >>"$work/png.log" 2>&1
cmake --install "$work/build-png" >>"$work/png.log" 2>&1

# giflib has only a Makefile for Unix: its library is a handful of C files.
gif=$(cd giflib-*/ && pwd)
mkdir -p "$work/build-gif"
cat >"$work/build-gif/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(giflib C)
add_library(gif STATIC $gif/dgif_lib.c $gif/egif_lib.c $gif/gifalloc.c $gif/gif_err.c
  $gif/gif_font.c $gif/gif_hash.c $gif/openbsd-reallocarray.c $gif/quantize.c)
target_include_directories(gif PRIVATE $gif)
install(TARGETS gif ARCHIVE DESTINATION lib)
install(FILES $gif/gif_lib.h DESTINATION include)
CMAKE
cmake -S "$work/build-gif" -B "$work/build-gif/out" "${common[@]}" >"$work/gif.log" 2>&1
cmake --build "$work/build-gif/out" -j "$jobs" >>"$work/gif.log" 2>&1
cmake --install "$work/build-gif/out" >>"$work/gif.log" 2>&1

rm -rf "$work"
printf '%s' "$wanted" >"$stamp"
echo "windows-libraries: built into $prefix"
