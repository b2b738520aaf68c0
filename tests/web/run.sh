#!/usr/bin/env bash
# Runs the browser test of the built page: installs puppeteer-core from the lockfile, serves
# the page folder (argument; default build-web/) on a free port of 127.0.0.1 and drives
# Debian's Chromium headless against it. Screenshots go to build-web/test-output/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=$(cd "${1:-$here/../../build-web}" && pwd)
cd "$here"
# puppeteer-core brings no browser of its own: the test uses /usr/bin/chromium. Installed
# again only when the lockfile changed.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi
export MORVANE_WEB_SITE=$site
export MORVANE_WEB_OUTPUT=${MORVANE_WEB_OUTPUT:-$site/test-output}
export MORVANE_FONT_SOURCE=$here/../../src/data/font_8x14.cpp
# The Linux program, whose renders the page's videos are compared with (built when missing).
if [ -z "${MORVANE_LINUX:-}" ]; then
    MORVANE_LINUX=$here/../../build/morvane
    [ -x "$MORVANE_LINUX" ] || (cd "$here/../.." && BUILD_DIR=build scripts/build.sh)
fi
export MORVANE_LINUX
exec node --test --test-concurrency=1 page.test.mjs
