#!/usr/bin/env bash
# The snapshot tool built for 64-bit ARM (Debian's g++-aarch64-linux-gnu, static) and run
# under qemu-aarch64 must draw exactly the pictures the build machine draws: first
# patterns at several times of day, later patterns and the contact screen.
#   same_pattern_on_arm64.sh SOURCE_DIR ARM_BUILD_DIR NATIVE_SNAPSHOT
set -euo pipefail
SOURCE=$1 ARM_BUILD=$2 NATIVE=$3
SKIP=77

for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
    command -v "$tool" >/dev/null && continue
    # On CI a missing tool is a broken set-up, not a reason to skip.
    [ -n "${CI:-}" ] && { echo "FAIL: $tool is missing (packages g++-aarch64-linux-gnu qemu-user)" >&2; exit 1; }
    echo "SKIP: $tool is missing" >&2
    exit $SKIP
done

cmake -S "$SOURCE" -B "$ARM_BUILD" -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/aarch64-linux-gnu.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCHEQUE12_DESKTOP=OFF >"$ARM_BUILD.log" 2>&1 ||
    { cat "$ARM_BUILD.log" >&2; exit 1; }
cmake --build "$ARM_BUILD" -j"$(nproc)" --target cheque12-snapshot >>"$ARM_BUILD.log" 2>&1 ||
    { tail -40 "$ARM_BUILD.log" >&2; exit 1; }
ARM="$ARM_BUILD/cheque12-snapshot"
file_type=$(od -An -tx1 -j18 -N2 "$ARM" | tr -d ' ')
[ "$file_type" = "b700" ] || { echo "FAIL: $ARM is not an ARM64 program (e_machine $file_type)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-cross.XXXXXX")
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
    qemu-aarch64 "$ARM" ${cases[$i]} "$WORK/arm$i.raw"
    if cmp -s "$WORK/native$i.raw" "$WORK/arm$i.raw"; then
        echo "same: ${cases[$i]}"
    else
        differing=$(cmp -l "$WORK/native$i.raw" "$WORK/arm$i.raw" | wc -l)
        echo "FAIL: ${cases[$i]}: $differing bytes differ between x86-64 and arm64" >&2
        failed=1
    fi
done
exit $failed
