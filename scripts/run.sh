#!/usr/bin/env bash
# Sets up, builds and runs Morvane on its synthetic sound source, in a window. Without a
# display it renders a 20-second video instead, of Morvane drawing a tune of its own (heard
# in the video). Extra arguments go to morvane (for example: scripts/run.sh -L to draw the
# sound of the desktop instead).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    [ ${#args[@]} -gt 0 ] || args=(-L --line=demo)
    mkdir -p out
    echo "No display found: rendering 20 seconds headless to out/morvane.mp4 (open it in any video player)."
    exec build/morvane "${args[@]}" --headless --quit-after=20 --record=out/morvane.mp4
fi
[ ${#args[@]} -gt 0 ] || args=(-D)
exec build/morvane "${args[@]}"
