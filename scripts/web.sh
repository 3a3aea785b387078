#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web edition: builds the site into build-web/site/ (cmake --preset web, with Debian's
# emscripten), and serves or tests it.
#   scripts/web.sh           build the site
#   scripts/web.sh serve     build it and serve it on http://127.0.0.1:8000/ (PORT to change)
#   scripts/web.sh test      build it and run its tests in Debian's Chromium; they compare the
#                            page's bytes with the native capture tool's (build/cascadium-capture,
#                            or CASCADIUM_CAPTURE)
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/web.sh [build|serve|test]
  build   build the site into build-web/site/ (the default)
  serve   build it and serve it on http://127.0.0.1:8000/ (PORT=N for another port)
  test    build it and run its tests in Chromium against build/cascadium-capture
          (CASCADIUM_CAPTURE for another capture tool)
EOF
}
# Said at once, before anything is installed or built.
case "${1:-build}" in
  -h | --help | help)
    usage
    exit 0
    ;;
  build | serve | test) ;;
  *)
    usage >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
# The page's icons are the native build's (build/icons), drawn by its capture tool.
cmake --preset default >/dev/null
cmake --build build -j "$jobs" --target cascadium_icons
cmake --preset web -DCASCADIUM_ICON_DIR="$PWD/build/icons/hicolor" >/dev/null
cmake --build build-web -j "$jobs"

case "${1:-build}" in
  build)
    echo "web: the site is in build-web/site/; scripts/web.sh serve shows it"
    ;;
  serve)
    port="${PORT:-8000}"
    echo "web: serving build-web/site/ on http://127.0.0.1:$port/ (Ctrl+C to stop)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
    ;;
  test)
    capture="${CASCADIUM_CAPTURE:-$PWD/build/cascadium-capture}"
    if [ ! -x "$capture" ]; then
      echo "web: the tests compare with the native capture tool, $capture, which is not built" >&2
      exit 1
    fi
    if [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
      echo "web: the tests' playwright-core needs node 20 or later (this is $(node --version))" >&2
      exit 1
    fi
    root=$PWD
    cd hosts/web/tests
    # playwright-core alone: it drives the chromium on PATH and downloads no browser.
    npm ci --no-audit --no-fund --loglevel=error
    CASCADIUM_CAPTURE="$capture" CASCADIUM_SITE="$root/build-web/site" \
      node --test --test-concurrency=1 web.test.mjs
    ;;
esac
