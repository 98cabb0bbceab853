#!/usr/bin/env bash
# The snapshot tool built for another Linux machine (Debian's g++-<triple>, static) and
# run under qemu-user must draw exactly the pictures the build machine draws: first
# patterns at several times of day, later patterns and the contact screen. With "unit",
# the program's unit tests are built for it too and must pass there.
#   same_pictures_on.sh SOURCE_DIR BUILD_DIR TRIPLE NATIVE_SNAPSHOT [unit]
set -euo pipefail
SOURCE=$1 BUILD=$2 TRIPLE=$3 NATIVE=$4 UNIT=${5:-}

# The emulator and the ELF header's e_machine, as its two bytes lie in the file.
case $TRIPLE in
aarch64-linux-gnu) emulator=qemu-aarch64 machine=b700 ;;
arm-linux-gnueabihf) emulator=qemu-arm machine=2800 ;;
i686-linux-gnu) emulator=qemu-i386 machine=0300 ;;
riscv64-linux-gnu) emulator=qemu-riscv64 machine=f300 ;;
s390x-linux-gnu) emulator=qemu-s390x machine=0016 ;; # big-endian
powerpc64le-linux-gnu) emulator=qemu-ppc64le machine=1500 ;;
*) echo "FAIL: no such target: $TRIPLE" >&2; exit 1 ;;
esac

source "$SOURCE/tests/scripts/checks.sh"
need_tools "packages g++-$TRIPLE qemu-user" "$TRIPLE-g++" "$emulator"

# Only what the comparison needs is built: the snapshot tool, and the unit tests if asked
# for (with GoogleTest from its sources, as the installed one is this machine's).
targets=(cheque12-snapshot)
options=(-DBUILD_TESTING=OFF)
if [ "$UNIT" = unit ]; then
    targets+=(cheque12_tests)
    options=(-DBUILD_TESTING=ON -DCHEQUE12_GTEST_SOURCE=/usr/src/googletest)
fi
mkdir -p "$BUILD"
log=$BUILD/build.log
: >"$log"
logged "$log" cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/$TRIPLE.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCHEQUE12_DESKTOP=OFF -DCHEQUE12_WERROR=ON "${options[@]}"
logged "$log" cmake --build "$BUILD" -j"${CHEQUE12_JOBS:-$(nproc)}" --target "${targets[@]}"
OTHER="$BUILD/cheque12-snapshot"
file_type=$(od -An -tx1 -j18 -N2 "$OTHER" | tr -d ' ')
[ "$file_type" = "$machine" ] ||
    { echo "FAIL: $OTHER is not a $TRIPLE program (e_machine bytes $file_type)" >&2; exit 1; }

source "$(dirname "$0")/../same_pictures.sh"
failed=0
compare_with_native "$NATIVE" "$TRIPLE" "$emulator" "$OTHER" || failed=1

if [ "$UNIT" = unit ]; then
    "$emulator" "$BUILD/tests/cheque12_tests" --gtest_brief=1 || failed=1
fi
exit $failed
