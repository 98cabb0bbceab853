#!/usr/bin/env bash
# The Windows packages: the zip holds the exe, the scr, the checking tool as
# cheque12-check.exe, the short README-Windows.txt (not the developers' README) and the
# licence; the NSIS installer, run silently under wine, puts them in Program Files and the
# screensaver in System32, where the installed program and checking tool run (the tool
# drawing as the native one does), and makes
# an uninstall entry with the publisher and the program's icon; its uninstaller takes all
# of it away again.
#   package.sh SOURCE_DIR BUILD_DIR WINE_PREFIX VERSION NATIVE_SNAPSHOT
set -uo pipefail
source "$(dirname "$0")/../scripts/checks.sh"
SOURCE=$1 BUILD=$2 VERSION=$4 NATIVE_SNAPSHOT=$5
source "$(dirname "$0")/wine.sh"
wine_prefix "$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
need_tools "scripts/package-windows installs it" zip unzip makensis wine
trap 'wineserver --kill 2>/dev/null' EXIT

bash "$SOURCE/devices/win32/package.sh" "$SOURCE" "$BUILD" "$VERSION" || fail "packing failed"
NAME=cheque12-$VERSION-windows-x64
listing=$(unzip -Z1 "$BUILD/$NAME.zip" | LC_ALL=C sort | tr '\n' ' ')
want="$NAME/ $NAME/LICENSE.txt $NAME/README-Windows.txt $NAME/cheque12-check.exe $NAME/cheque12.exe $NAME/cheque12.scr "
[ "$listing" = "$want" ] || fail "the zip holds: $listing"
unzip -p "$BUILD/$NAME.zip" "$NAME/cheque12.exe" | cmp -s - "$BUILD/cheque12.exe" ||
    fail "the zip's exe is not the build's"
unzip -p "$BUILD/$NAME.zip" "$NAME/cheque12-check.exe" | cmp -s - "$BUILD/cheque12-snapshot.exe" ||
    fail "the zip's cheque12-check.exe is not the build's checking tool"
# The README a Windows user opens: short, in Notepad's line ends, of this version, and
# saying how to start, the keys, the screensaver (its monitors too) and checking a cheque.
unzip -p "$BUILD/$NAME.zip" "$NAME/README-Windows.txt" >"$BUILD/README-Windows.txt.unpacked"
readme=$BUILD/README-Windows.txt.unpacked
[ "$(stat -c %s "$readme")" -lt 4000 ] || fail "README-Windows.txt is $(stat -c %s "$readme") bytes: not short"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "README-Windows.txt has lines without Windows' line end"
for words in "cheque12 $VERSION for Windows" Esc Space Alt+Enter PrintScreen cheque12.scr monitor "cheque12-check --verify"; do
    grep -qF -- "$words" "$readme" || fail "README-Windows.txt does not say '$words'"
done
! grep -q 'scripts/\|ctest\|@VERSION@' "$readme" || fail "README-Windows.txt speaks of the developers' tools"
rm -f "$readme"

program_files=$WINEPREFIX/drive_c/Program\ Files/cheque12
system32=$WINEPREFIX/drive_c/windows/system32
wine "$BUILD/$NAME-setup.exe" /S || fail "the installer failed"
wineserver --wait
for file in cheque12.exe cheque12.scr cheque12-check.exe README-Windows.txt LICENSE.txt uninstall.exe; do
    [ -f "$program_files/$file" ] || fail "the installer left out $file"
done
[ ! -e "$program_files/README.md" ] || fail "the installer put in the developers' README.md"
cmp -s "$system32/cheque12.scr" "$BUILD/cheque12.scr" || fail "no screensaver in System32"
version=$(wine "C:\\Program Files\\cheque12\\cheque12.exe" --version | tr -d '\r')
[ "$version" = "cheque12 $VERSION" ] || fail "the installed program says: $version"
# The installed checking tool draws a cheque's screen as the native tool does (the
# Windows build reads no PNG files: there is no libpng for mingw-w64 here).
wine "C:\\Program Files\\cheque12\\cheque12-check.exe" --ref 2026-12-24T12:34:56.78/2 \
    "$(winepath -w "$BUILD")\\installed-check.raw" >/dev/null 2>&1 || fail "the installed cheque12-check.exe drew nothing"
"$NATIVE_SNAPSHOT" --ref 2026-12-24T12:34:56.78/2 "$BUILD/native-check.raw" || fail "the native tool drew nothing"
cmp -s "$BUILD/installed-check.raw" "$BUILD/native-check.raw" || fail "the installed cheque12-check.exe draws another screen"
rm -f "$BUILD/installed-check.raw" "$BUILD/native-check.raw"
# The uninstall entry, as Windows' list of apps shows it: the publisher, and the
# program's own icon.
wineserver --wait # the registry is written out
entry=$(sed -n '/^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\cheque12\]/,/^$/p' "$WINEPREFIX/system.reg")
echo "$entry" | grep -qF '"Publisher"="T.V. Quade, H. Wrade"' || fail "the uninstall entry names no publisher: $entry"
echo "$entry" | grep -qF '"DisplayIcon"="C:\\Program Files\\cheque12\\cheque12.exe,0"' ||
    fail "the uninstall entry's icon is not the program's: $entry"

# _?= runs the uninstaller where it is, and waits for it.
wine "C:\\Program Files\\cheque12\\uninstall.exe" /S "_?=C:\\Program Files\\cheque12" ||
    fail "the uninstaller failed"
wineserver --wait
left=$(find "$program_files" -type f ! -name uninstall.exe 2>/dev/null)
[ -z "$left" ] || fail "the uninstaller left: $left"
[ ! -e "$system32/cheque12.scr" ] || fail "the uninstaller left the screensaver"
echo "zip, installer and uninstaller: as they should be"
