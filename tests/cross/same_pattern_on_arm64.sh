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

source "$(dirname "$0")/../same_pictures.sh"
compare_with_native "$NATIVE" arm64 qemu-aarch64 "$ARM"
