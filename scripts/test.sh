#!/usr/bin/env bash
# Sets up, builds and runs the test suite (ctest). BUILD_DIR and extra CMake options select
# other builds, for example: BUILD_DIR=build-asan scripts/test.sh -DMORVANE_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
BUILD_DIR=$build_dir scripts/build.sh -DMORVANE_TESTS=ON "$@"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
