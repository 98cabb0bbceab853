#!/usr/bin/env bash
# The checking tool built for Windows reads PNG files (with no libpng there) and, under
# wine, says of each picture exactly what the native tool says, with the same status: the
# program's own picture, copies altered by ImageMagick, a screenshot at twice the size,
# another cheque named, and files that are damaged, cut short or no PNG at all. Its
# difference picture shows the same pixels as the native tool's.
#   verify.sh SOURCE_DIR BUILD_DIR WINE_PREFIX NATIVE_SNAPSHOT
set -uo pipefail
source "$(dirname "$0")/../scripts/checks.sh"
SOURCE=$1 BUILD=$2 NATIVE=$4
source "$(dirname "$0")/wine.sh"
wine_prefix "$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
need_tools "packages wine imagemagick" wine convert-im6.q16 compare
[ -x "$BUILD/cheque12-snapshot.exe" ] || fail "no $BUILD/cheque12-snapshot.exe (the windows_build test makes it)"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-windows-verify.XXXXXX")
trap 'rm -rf "$WORK"; wineserver --kill 2>/dev/null' EXIT
cd "$WORK" || exit 1

convert=convert-im6.q16
cp "$SOURCE/docs/cheque.png" genuine.png
$convert genuine.png -fill red -draw 'point 100,300' png24:pattern-dot.png
$convert genuine.png -fill white -draw 'rectangle 520,305 526,317' png32:amount.png
$convert genuine.png -scale 200% png24:twice.png
head -c 2000 genuine.png >cut.png
{ head -c 1000 genuine.png; printf 'X'; tail -c +1002 genuine.png; } >damaged.png
echo 'not a picture' >text.png

# FILE|OPTIONS|STATUS[|LINE]: what each is (the native tool's line must agree, and be this
# status), or with LINE, Windows' own line: it checks no photos of printed cheques, so it
# does not look for a JPEG in a file that is not a PNG.
cases=(
    "genuine.png||0"
    "pattern-dot.png||1"
    "amount.png||1"
    "twice.png||0"
    "genuine.png|--ref 2026-12-24T12:34:56.78/2|1"
    "cut.png||2"
    "damaged.png||2"
    "text.png||2|text.png: cannot check: not a PNG file"
)
for c in "${cases[@]}"; do
    IFS='|' read -r file options want own_line <<<"$c"
    # shellcheck disable=SC2086 # the options are words
    native=$("$NATIVE" --verify "$file" $options 2>&1); native_status=$?
    # shellcheck disable=SC2086
    windows=$(wine "$BUILD/cheque12-snapshot.exe" --verify "$file" $options 2>&1 | tr -d '\r'); windows_status=${PIPESTATUS[0]}
    [ "$native_status" = "$want" ] || fail "$file $options: the native tool says status $native_status: $native"
    [ "$windows" = "${own_line:-$native}" ] || fail "$file $options: Windows says '$windows', the native tool '$native'"
    [ "$windows_status" = "$native_status" ] || fail "$file $options: Windows gives status $windows_status, not $native_status"
    echo "$file $options: $windows (status $windows_status, as the native tool's)"
done
case $(wine "$BUILD/cheque12-snapshot.exe" --verify genuine.png 2>&1) in
*": genuine: cheque 1 of the run seeded at 12:34:56.78 on 24-12-2026"*) ;;
*) fail "the program's own picture is not called genuine" ;;
esac

# The difference pictures, written by libpng here and by zlib alone there, show the same.
"$NATIVE" --verify amount.png --diff native-diff.png >/dev/null
wine "$BUILD/cheque12-snapshot.exe" --verify amount.png --diff windows-diff.png >/dev/null
[ -s windows-diff.png ] || fail "Windows wrote no difference picture"
differing=$(compare -metric AE native-diff.png windows-diff.png null: 2>&1)
[ "$differing" = 0 ] || fail "the difference pictures differ in $differing pixels"
echo "the difference pictures agree"
