#!/usr/bin/env bash
# The Windows packages of a build: cheque12-VERSION-windows-x64.zip (the exe, the scr,
# the checking tool as cheque12-check.exe, README-Windows.txt and LICENSE.txt, the texts with
# Windows' line ends) and the installer cheque12-VERSION-windows-x64-setup.exe, both in
# BUILD_DIR.
#   package.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
SOURCE=$1 BUILD=$2 VERSION=$3
NAME=cheque12-$VERSION-windows-x64
STAGE=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-package.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT

mkdir "$STAGE/$NAME"
cp "$BUILD/cheque12.exe" "$BUILD/cheque12.scr" "$STAGE/$NAME/"
cp "$BUILD/cheque12-snapshot.exe" "$STAGE/$NAME/cheque12-check.exe" # it names itself by its name
# The short README for Windows, not the developers' one; Windows' own line ends for the
# texts a Windows user opens in Notepad.
sed "s/@VERSION@/$VERSION/; s/\$/\r/" "$SOURCE/devices/win32/README-Windows.txt" >"$STAGE/$NAME/README-Windows.txt"
sed 's/$/\r/' "$SOURCE/LICENSE" >"$STAGE/$NAME/LICENSE.txt"
rm -f "$BUILD/$NAME.zip"
(cd "$STAGE" && zip -q -X -r "$BUILD/$NAME.zip" "$NAME")
echo "$BUILD/$NAME.zip"

makensis -V2 -DVERSION="$VERSION" -DBUILD="$BUILD" -DSOURCE="$SOURCE" -DSTAGE="$STAGE/$NAME" \
    -DOUTFILE="$BUILD/$NAME-setup.exe" "$SOURCE/devices/win32/installer.nsi" >"$STAGE/makensis.log" ||
    { cat "$STAGE/makensis.log" >&2; exit 1; }
echo "$BUILD/$NAME-setup.exe"
