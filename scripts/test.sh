#!/usr/bin/env bash
# Sets up, builds and runs the test suite (ctest), and builds the benchmarks. BUILD_DIR and
# extra CMake options select other builds, for example:
#   BUILD_DIR=build-asan scripts/test.sh -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
build_dir=${BUILD_DIR:-build}
# Tests and benchmarks on, whatever an earlier run.sh left in the cache; later options win.
BUILD_DIR=$build_dir scripts/build.sh -DMORVANE_TESTS=ON -DMORVANE_BENCH=ON "$@"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
