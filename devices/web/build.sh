#!/usr/bin/env bash
# Builds the browser version with Debian's Emscripten into BUILD_DIR: the site in
# BUILD_DIR/site, the folder to serve, which holds only index.html, its script and wasm
# named for their content, sw.js, the manifest and icons; and the snapshot tool for node
# (BUILD_DIR/cheque12-snapshot.js and .wasm). The icons are drawn by the
# native snapshot tool: NATIVE_SNAPSHOT, or one built here into BUILD_DIR/host-snapshot.
# Exits with 77 (skipped) where Emscripten is missing, unless on CI.
#   build.sh SOURCE_DIR BUILD_DIR [NATIVE_SNAPSHOT]
set -euo pipefail
SOURCE=$1 BUILD=$2 SNAPSHOT=${3:-}
source "$SOURCE/tests/scripts/checks.sh"
need_tools "package emscripten" emcmake
mkdir -p "$BUILD"
LOG=$BUILD/build.log
: >"$LOG"
if [ -z "$SNAPSHOT" ]; then
    logged "$LOG" cmake -S "$SOURCE" -B "$BUILD/host-snapshot" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DCHEQUE12_DESKTOP=OFF
    logged "$LOG" cmake --build "$BUILD/host-snapshot" -j"${CHEQUE12_JOBS:-$(nproc)}" --target cheque12-snapshot
    SNAPSHOT=$BUILD/host-snapshot/cheque12-snapshot
fi
# The page's QR encoder and reader, as devices/web/package-lock.json pins them.
WEB=$SOURCE/devices/web
if [ ! -d "$WEB/node_modules/qrcode-generator" ] || [ ! -d "$WEB/node_modules/zxing-wasm" ] ||
    [ "$WEB/package-lock.json" -nt "$WEB/node_modules" ]; then
    command -v npm >/dev/null || { echo "FAIL: npm is missing (package npm)" >&2; exit 1; }
    (cd "$WEB" && npm ci --no-audit --no-fund --loglevel=error) >>"$LOG" 2>&1 || { cat "$LOG" >&2; exit 1; }
fi
# Debian's Emscripten finds its node modules here, and works offline with its own cache.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
unset EM_CACHE
logged "$LOG" emcmake cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCHEQUE12_WERROR=ON -DCHEQUE12_HOST_SNAPSHOT="$(realpath "$SNAPSHOT")"
logged "$LOG" cmake --build "$BUILD" -j"${CHEQUE12_JOBS:-$(nproc)}"
