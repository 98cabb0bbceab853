#!/usr/bin/env bash
# The windows tests' fixture: cheque12.exe, cheque12.scr, the snapshot tool and the keys'
# test built with mingw-w64 into BUILD_DIR (their icon drawn by NATIVE_SNAPSHOT, this
# machine's snapshot tool), and a fresh wine prefix in PREFIX for the tests to share (its
# first start takes a while).
#   build.sh SOURCE_DIR BUILD_DIR PREFIX NATIVE_SNAPSHOT
set -euo pipefail
SOURCE=$1 BUILD=$2 PREFIX=$3 NATIVE_SNAPSHOT=$4
source "$SOURCE/tests/scripts/checks.sh"
need_tools "scripts/windows installs it" x86_64-w64-mingw32-g++-posix wine wineserver Xvfb icotool

: >"$BUILD.log"
logged "$BUILD.log" cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/x86_64-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCHEQUE12_WERROR=ON -DCHEQUE12_HOST_SNAPSHOT="$NATIVE_SNAPSHOT"
logged "$BUILD.log" cmake --build "$BUILD" -j"${CHEQUE12_JOBS:-$(nproc)}"
logged "$BUILD.log" cmake --build "$BUILD" -j"${CHEQUE12_JOBS:-$(nproc)}" --target cheque12_win32_keys_test
# The screensaver settings' stand-in, for the preview.
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -Werror -static -s \
    -o "$BUILD/preview_host.exe" "$SOURCE/tests/windows/preview_host.cpp"

source "$(dirname "$0")/wine.sh"
wine_prefix "$PREFIX"
rm -rf "$PREFIX"
mkdir -p "$PREFIX"
wineboot --init >"$PREFIX.log" 2>&1 || { cat "$PREFIX.log" >&2; exit 1; }
wineserver --wait # the prefix is written out once its server has gone
echo "built in $BUILD; wine prefix $PREFIX ready"
