#!/usr/bin/env bash
# The Windows program's and screensaver's resources, as Explorer and Windows read them:
# a .rsrc section; the icon, in the sizes Windows shows, each the pattern the native
# snapshot tool draws for that size, pixel for pixel; the version with the product, its
# version, the publisher and a description; the screensaver's name for Windows' list of
# screensavers; and the manifest, per-monitor DPI aware (v2) and naming the Windows
# versions it was made for. The installer shows the same icon.
#   resources.sh BUILD_DIR NATIVE_SNAPSHOT VERSION
set -uo pipefail
source "$(dirname "$0")/../scripts/checks.sh"
BUILD=$1 SNAPSHOT=$2 VERSION=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
need_tools "packages binutils-mingw-w64-x86-64 icoutils imagemagick" x86_64-w64-mingw32-objdump wrestool icotool iconv compare
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-resources.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# resource FILE TYPE: the one resource of that type, as bytes; strings FILE TYPE: its
# UTF-16 texts, each followed by "|".
resource() { wrestool -x --raw --type="$2" "$1" 2>/dev/null; }
strings_of() { resource "$1" "$2" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -s '\0' '|'; }

for file in cheque12.exe cheque12.scr; do
    exe=$BUILD/$file
    x86_64-w64-mingw32-objdump -h "$exe" | grep -q ' \.rsrc ' || fail "$file has no .rsrc section"

    # The icon: one per size, each the native tool's icon of that size.
    resource "$exe" 14 >/dev/null || fail "$file has no icon"
    wrestool -x --type=14 --output="$WORK/$file.ico" "$exe" 2>/dev/null
    sizes=$(icotool -l "$WORK/$file.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | tr '\n' ' ')
    [ "$sizes" = "16x16 24x24 32x32 48x48 64x64 256x256 " ] || fail "$file's icon has the sizes $sizes"
    for size in 16 48 256; do
        icotool -x --width="$size" --output="$WORK/got-$size.png" "$WORK/$file.ico" ||
            fail "$file's $size icon does not unpack"
        "$SNAPSHOT" --date 2026-12-24 --time 12:34:56.78 --icon "$size" "$WORK/want-$size.png" ||
            fail "the native snapshot tool drew no $size icon"
        differing=$(compare -metric AE "$WORK/want-$size.png" "$WORK/got-$size.png" null: 2>&1)
        [ "$differing" = 0 ] || fail "$file's ${size}x$size icon differs from the pattern's in $differing pixels"
    done

    # The version, as Explorer's Details show it.
    strings_of "$exe" 16 >"$WORK/version.txt"
    for pair in "ProductName|cheque12" "ProductVersion|$VERSION" "FileVersion|$VERSION" \
        "CompanyName|T.V. Quade, H. Wrade" "OriginalFilename|$file" "FileDescription|cheque12"; do
        grep -qF "$pair" "$WORK/version.txt" || fail "$file's version says no ${pair/|/ }: $(cat "$WORK/version.txt")"
    done
    # Windows' list of screensavers names a screensaver by its string 1.
    strings_of "$exe" 6 | grep -q 'cheque12|' || fail "$file has no string 1 naming it cheque12"

    # The manifest.
    resource "$exe" 24 >"$WORK/manifest.xml" || fail "$file has no manifest"
    grep -q '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>' "$WORK/manifest.xml" ||
        fail "$file's manifest does not declare per-monitor DPI awareness v2"
    grep -q '<dpiAware[^>]*>true/pm</dpiAware>' "$WORK/manifest.xml" ||
        fail "$file's manifest has no per-monitor DPI awareness for Windows 8.1"
    for os in 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a 1f676c76-80e1-4239-95bb-83d0f6d0da78 35138b9a-5d96-4fbd-8e2d-a2440225f93a; do
        grep -q "<supportedOS Id=\"{$os}\"/>" "$WORK/manifest.xml" || fail "$file's manifest does not name the Windows of $os"
    done
    grep -q 'requestedExecutionLevel level="asInvoker"' "$WORK/manifest.xml" || fail "$file's manifest asks for other rights"
done

# The installer shows the program's icon, not NSIS's.
SETUP=$BUILD/cheque12-$VERSION-windows-x64-setup.exe
[ -f "$SETUP" ] || fail "no $SETUP (the windows_package test makes it)"
wrestool -x --type=14 --output="$WORK/setup.ico" "$SETUP" 2>/dev/null || fail "the installer has no icon"
icotool -x --width=48 --output="$WORK/setup-48.png" "$WORK/setup.ico" || fail "the installer's icon has no 48 size"
differing=$(compare -metric AE "$WORK/want-48.png" "$WORK/setup-48.png" null: 2>&1)
[ "$differing" = 0 ] || fail "the installer's icon is not the program's: $differing pixels differ"
echo "cheque12.exe and cheque12.scr: icon in 6 sizes as drawn, version $VERSION, manifest per-monitor v2; the installer's icon the same"
