#!/usr/bin/env bash
# Builds the browser version with Debian's Emscripten into BUILD_DIR: index.html, index.js
# and index.wasm, and the snapshot tool for node (cheque12-snapshot.js and .wasm). Exits
# with 77 (skipped) where Emscripten is missing, unless on CI.
#   build.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
SOURCE=$1 BUILD=$2
if ! command -v emcmake >/dev/null; then
    [ -n "${CI:-}" ] && { echo "FAIL: emcmake is missing (package emscripten)" >&2; exit 1; }
    echo "SKIP: emcmake is missing (package emscripten)" >&2
    exit 77
fi
# Debian's Emscripten finds its node modules here, and works offline with its own cache.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
unset EM_CACHE
mkdir -p "$BUILD"
LOG=$BUILD/build.log
emcmake cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCHEQUE12_WERROR=ON >"$LOG" 2>&1 || { cat "$LOG" >&2; exit 1; }
cmake --build "$BUILD" -j"$(nproc)" >>"$LOG" 2>&1 || { tail -40 "$LOG" >&2; exit 1; }
