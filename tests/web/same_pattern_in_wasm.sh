#!/usr/bin/env bash
# The snapshot tool built for wasm and run under node must draw exactly the pictures the
# native tool draws: first patterns at several times of day, later patterns and the
# contact screen. (long double is binary128 on wasm32: only the program's own extended
# type makes these the same.)
#   same_pattern_in_wasm.sh WEB_BUILD_DIR NATIVE_SNAPSHOT
set -euo pipefail
WEB_BUILD=$1 NATIVE=$2
WASM="$WEB_BUILD/cheque12-snapshot.js"
[ -f "$WASM" ] || { echo "FAIL: $WASM is not built" >&2; exit 1; }

source "$(dirname "$0")/../same_pictures.sh"
compare_with_native "$NATIVE" wasm node "$WASM"
