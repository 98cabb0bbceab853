#!/usr/bin/env bash
# The Windows packages: the zip holds the exe, the scr, README and the licence; the NSIS
# installer, run silently under wine, puts the program in Program Files and the
# screensaver in System32, where the installed program runs; its uninstaller takes all
# of it away again.
#   package.sh SOURCE_DIR BUILD_DIR WINE_PREFIX VERSION
set -uo pipefail
SOURCE=$1 BUILD=$2 VERSION=$4
source "$(dirname "$0")/wine.sh"
wine_prefix "$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in zip unzip makensis wine; do
    command -v "$tool" >/dev/null && continue
    [ -n "${CI:-}" ] && fail "$tool is missing (scripts/package-windows installs it)"
    echo "SKIP: $tool is missing" >&2
    exit 77
done
trap 'wineserver --kill 2>/dev/null' EXIT

bash "$SOURCE/devices/win32/package.sh" "$SOURCE" "$BUILD" "$VERSION" || fail "packing failed"
NAME=cheque12-$VERSION-windows-x64
listing=$(unzip -Z1 "$BUILD/$NAME.zip" | sort | tr '\n' ' ')
want="$NAME/ $NAME/LICENSE.txt $NAME/README.md $NAME/cheque12.exe $NAME/cheque12.scr "
[ "$listing" = "$want" ] || fail "the zip holds: $listing"
unzip -p "$BUILD/$NAME.zip" "$NAME/cheque12.exe" | cmp -s - "$BUILD/cheque12.exe" ||
    fail "the zip's exe is not the build's"

program_files=$WINEPREFIX/drive_c/Program\ Files/cheque12
system32=$WINEPREFIX/drive_c/windows/system32
wine "$BUILD/$NAME-setup.exe" /S || fail "the installer failed"
wineserver --wait
for file in cheque12.exe cheque12.scr README.md LICENSE.txt uninstall.exe; do
    [ -f "$program_files/$file" ] || fail "the installer left out $file"
done
cmp -s "$system32/cheque12.scr" "$BUILD/cheque12.scr" || fail "no screensaver in System32"
version=$(wine "C:\\Program Files\\cheque12\\cheque12.exe" --version | tr -d '\r')
[ "$version" = "cheque12 $VERSION" ] || fail "the installed program says: $version"

# _?= runs the uninstaller where it is, and waits for it.
wine "C:\\Program Files\\cheque12\\uninstall.exe" /S "_?=C:\\Program Files\\cheque12" ||
    fail "the uninstaller failed"
wineserver --wait
left=$(find "$program_files" -type f ! -name uninstall.exe 2>/dev/null)
[ -z "$left" ] || fail "the uninstaller left: $left"
[ ! -e "$system32/cheque12.scr" ] || fail "the uninstaller left the screensaver"
echo "zip, installer and uninstaller: as they should be"
