#!/usr/bin/env bash
# The layer check passes on the tree and fails, naming the file, on each wrong include.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../../tools/check_layers.py
"$check" "$here/../../src"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# file, wrong include, what the check must say
cases=(
    'pc/sound/card.cpp|#include "core/state.h"|the virtual PC includes core/state.h'
    'pc/video/vga.h|#include "host/display/scanout.h"|includes host/display/scanout.h of the host front end'
    'core/keys.cpp|#include <SDL.h>|host library header SDL.h'
    'audio/source.cpp|#include <sndfile.h>|host library header sndfile.h'
    'effects/flames.cpp|  #  include "host/window/window.h"|of the host front end'
)
for case in "${cases[@]}"; do
    IFS='|' read -r file include expected <<<"$case"
    rm -rf "$work/src"
    mkdir -p "$work/src/$(dirname "$file")" "$work/src/host/window"
    printf '#include <cstdint>\n%s\n' "$include" >"$work/src/$file"
    # The same include in the host's own folder is allowed.
    printf '%s\n' "$include" >"$work/src/host/window/allowed.cpp"
    if output=$("$check" "$work/src"); then
        echo "FAIL: $file with '$include' passed the check"
        exit 1
    fi
    if ! grep -q "src/$file:2: .*$expected" <<<"$output"; then
        echo "FAIL: $file with '$include': expected '$expected', got: $output"
        exit 1
    fi
    if grep -q allowed.cpp <<<"$output"; then
        echo "FAIL: the host's own include was refused: $output"
        exit 1
    fi
done
echo "layer check: the tree passes, ${#cases[@]} wrong includes refused"
