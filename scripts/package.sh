#!/usr/bin/env bash
# Builds the Debian package of Morvane (build-package/morvane_VERSION_ARCH.deb, or in
# $BUILD_DIR): a build for /usr without tests, installed stripped by CPack, with the shared
# libraries it needs found by dpkg-shlibdeps. Install it with: sudo apt-get install ./FILE.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
build_dir=${BUILD_DIR:-build-package}
BUILD_DIR=$build_dir scripts/build.sh -DCMAKE_INSTALL_PREFIX=/usr -DMORVANE_TESTS=OFF \
    -DMORVANE_BENCH=OFF
rm -f "$build_dir"/morvane_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/morvane_*.deb
