#!/usr/bin/env bash
# Builds Morvane for the browser into build-web/ (a static folder: index.html, morvane.js,
# morvane.wasm) with Debian's emscripten, then serves it on http://127.0.0.1:8000/.
#   scripts/web.sh           build and serve (Ctrl+C stops the server)
#   scripts/web.sh --build   build only
#   scripts/web.sh --test    build, then run the browser test (tests/web/) on headless Chromium
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-serve}
case "$mode" in
    serve | --build | --test) ;;
    *)
        echo "usage: scripts/web.sh [--build | --test]" >&2
        exit 2
        ;;
esac

need=(emcc python3 node npm)
[ "$mode" = --test ] && need+=(chromium)
missing=()
for tool in "${need[@]}"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    packages=()
    for tool in "${missing[@]}"; do
        case "$tool" in
            emcc) packages+=(emscripten) ;;
            npm) packages+=(npm) ;;
            node) packages+=(nodejs) ;;
            *) packages+=("$tool") ;;
        esac
    done
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq "${packages[@]}" >/dev/null
fi

# Emscripten's JavaScript optimiser needs acorn, which Debian installs for its own Node
# (node-acorn, a dependency of emscripten) in /usr/share/nodejs; a Node from elsewhere does
# not look there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The build stamps the date of the last commit, so the same commit gives the same page.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

# The page's own npm packages (the WebM muxer), as the lockfile pins them.
if [ ! -f src/web/node_modules/.package-lock.json ] ||
    [ src/web/package-lock.json -nt src/web/node_modules/.package-lock.json ]; then
    (cd src/web && npm ci --no-audit --no-fund --loglevel=error)
fi

site=$PWD/build-web
cmake_dir=$site/cmake
if [ ! -f "$cmake_dir/CMakeCache.txt" ]; then
    emcmake cmake -S . -B "$cmake_dir" -DCMAKE_BUILD_TYPE=Release -DMORVANE_WEB_SITE="$site" \
        >/dev/null
fi
cmake --build "$cmake_dir" -j2

case "$mode" in
    --build) ;;
    --test) tests/web/run.sh "$site" ;;
    serve)
        echo "Morvane: http://127.0.0.1:8000/"
        exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$site"
        ;;
esac
