#!/usr/bin/env bash
# Configures (the first time, or when options are given) and builds Morvane in build/ (or
# $BUILD_DIR). Extra arguments are CMake options. Rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
# The build stamps the date of the last commit, so the same commit gives the same binary.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi
if [ $# -gt 0 ] || [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)"
