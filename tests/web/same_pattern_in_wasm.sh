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

WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-wasm.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cases=(
    "--date 2026-12-24 --time 12:34:56.78"
    "--date 2026-12-24 --time 00:00:00.00"
    "--date 1999-12-31 --time 23:59:59.99"
    "--date 2027-02-28 --time 07:15:42.05"
    "--date 2026-12-24 --time 10:29:13.37" # differs where long double is not x87's
    "--date 2026-12-24 --time 12:34:56.78 --pattern 3"
    "--date 2031-06-01 --time 18:00:30.50 --pattern 3"
    "--date 2026-12-24 --time 12:34:56.78 --contact"
)
failed=0
for i in "${!cases[@]}"; do
    # shellcheck disable=SC2086 # each case is a list of options
    "$NATIVE" ${cases[$i]} "$WORK/native$i.raw"
    # shellcheck disable=SC2086
    node "$WASM" ${cases[$i]} "$WORK/wasm$i.raw"
    if cmp -s "$WORK/native$i.raw" "$WORK/wasm$i.raw"; then
        echo "same: ${cases[$i]}"
    else
        differing=$(cmp -l "$WORK/native$i.raw" "$WORK/wasm$i.raw" | wc -l)
        echo "FAIL: ${cases[$i]}: $differing bytes differ between the native tool and wasm" >&2
        failed=1
    fi
done
exit $failed
