#!/usr/bin/env bash
# `cmake --install` into an empty prefix puts the program, its desktop entry, metainfo,
# icons and manual page where desktops and man look for them, and each file passes the
# checker its format comes with: desktop-file-validate, appstreamcli validate --pedantic,
# man -l; the metainfo also has what software centres and Flathub's linter ask for.
#   installed_files.sh BUILD_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/../scripts/checks.sh"
BUILD=$1 SOURCE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
need_tools "packages desktop-file-utils appstream man-db" desktop-file-validate appstreamcli man

PREFIX=$WORK/usr
logged "$WORK/install.log" cmake --install "$BUILD" --prefix "$PREFIX"
SHARE=$PREFIX/share
[ -x "$PREFIX/bin/cheque12" ] || fail "no bin/cheque12"
"$PREFIX/bin/cheque12" --version | grep -q '^cheque12 [0-9]' || fail "the installed program gives no version"

# The checking tool, under both its names, and its one manual page under both: it checks
# the README's genuine cheque as genuine.
[ -x "$PREFIX/bin/cheque12-snapshot" ] || fail "no bin/cheque12-snapshot"
[ -L "$PREFIX/bin/cheque12-check" ] && [ "$(readlink "$PREFIX/bin/cheque12-check")" = cheque12-snapshot ] ||
    fail "bin/cheque12-check is not a link to cheque12-snapshot"
checked=$("$PREFIX/bin/cheque12-check" --verify "$SOURCE/docs/cheque.png") ||
    fail "the installed cheque12-check does not find docs/cheque.png genuine: $checked"
echo "$checked" | grep -q ': genuine: ' || fail "the installed cheque12-check said: $checked"
TOOL_PAGE=$SHARE/man/man1/cheque12-snapshot.1.gz
[ -f "$TOOL_PAGE" ] && [ "$(readlink "$SHARE/man/man1/cheque12-check.1.gz")" = cheque12-snapshot.1.gz ] ||
    fail "no manual page cheque12-snapshot(1) with cheque12-check(1) a link to it"
for name in cheque12-check cheque12-snapshot; do
    found=$(MANPATH=$SHARE/man man -w "$name" 2>/dev/null)
    [ "$(readlink -f "$found")" = "$(readlink -f "$TOOL_PAGE")" ] || fail "man $name finds '$found'"
done
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$TOOL_PAGE" >"$WORK/tool-page.txt" 2>"$WORK/man.log"
[ ! -s "$WORK/man.log" ] || { cat "$WORK/man.log" >&2; fail "man -l warned on the tool's page"; }
grep -Eq 'cheque12-snapshot, +cheque12-check' "$WORK/tool-page.txt" || fail "the tool's page does not name both names"
for option in --verify --ref --diff --jobs --keys --contact --icon --gif "EXIT STATUS"; do
    grep -q -- "$option" "$WORK/tool-page.txt" || fail "the tool's manual page does not mention $option"
done

# The desktop entry starts the installed program and names an installed icon.
ENTRY=$SHARE/applications/cheque12.desktop
[ -f "$ENTRY" ] || fail "no desktop entry"
desktop-file-validate "$ENTRY" >"$WORK/desktop.log" 2>&1 && [ ! -s "$WORK/desktop.log" ] ||
    { cat "$WORK/desktop.log" >&2; fail "desktop-file-validate complained"; }
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$ENTRY")
icon_name=$(sed -n 's/^Icon=//p' "$ENTRY")
[ -x "$PREFIX/bin/$exec_name" ] || fail "Exec=$exec_name is not the installed program"

# One icon per size, each a PNG of exactly that size with some of the pattern on it.
sizes=0
for dir in "$SHARE"/icons/hicolor/*x*; do
    size=${dir##*/}
    icon=$dir/apps/$icon_name.png
    [ -f "$icon" ] || fail "no $size icon named $icon_name"
    [ "$(od -An -c -j1 -N3 "$icon" | tr -d ' ')" = PNG ] || fail "$icon is not a PNG"
    width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
    height=$(od -An -tu1 -j20 -N4 "$icon" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
    [ "${width}x${height}" = "$size" ] || fail "$icon is ${width}x${height}"
    [ "$(stat -c %s "$icon")" -gt 100 ] || fail "$icon is empty of pattern"
    sizes=$((sizes + 1))
done
[ $sizes -ge 4 ] || fail "icons in $sizes sizes only"

METAINFO=$(ls "$SHARE"/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)
[ -n "$METAINFO" ] || fail "no metainfo"
# Not a word from the pedantic validator, not even a hint.
appstreamcli validate --pedantic --no-net "$METAINFO" >"$WORK/appstream.log" 2>&1 &&
    [ "$(grep -cv '^✔ Validation was successful' "$WORK/appstream.log")" -eq 0 ] ||
    { cat "$WORK/appstream.log" >&2; fail "appstreamcli validate --pedantic complained"; }
summary=$(sed -n 's|.*<summary>\(.*\)</summary>.*|\1|p' "$METAINFO")
[ -n "$summary" ] && [ "${#summary}" -le 35 ] || fail "the summary is not 1-35 characters: '$summary'"
grep -q '<content_rating type="oars-1.1"' "$METAINFO" || fail "the metainfo has no OARS content rating"
for scheme in light dark; do
    grep -Eq "<color type=\"primary\" scheme_preference=\"$scheme\">#[0-9a-f]{6}</color>" "$METAINFO" ||
        fail "the metainfo has no $scheme brand colour"
done
# Each screenshot has a caption and is one of the README's pictures, of the size it says.
shots=0
while read -r width height name; do
    picture=$SOURCE/docs/$name
    [ -f "$picture" ] || fail "screenshot $name is not in docs/"
    size=$(od -An -tu1 -j16 -N8 "$picture" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [ "$size" = "${width}x${height}" ] || fail "screenshot $name is $size, not ${width}x${height}"
    shots=$((shots + 1))
done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/docs/\([^<]*\)</image>.*|\1 \2 \3|p' "$METAINFO")
[ "$shots" -ge 1 ] || fail "the metainfo has no screenshots of the README's pictures"
[ "$(grep -c '<caption>' "$METAINFO")" -eq "$(grep -c '<screenshot[ >]' "$METAINFO")" ] ||
    fail "a screenshot has no caption"
grep -q '<launchable type="desktop-id">cheque12.desktop</launchable>' "$METAINFO" ||
    fail "the metainfo does not launch cheque12.desktop"
version=$("$PREFIX/bin/cheque12" --version | cut -d' ' -f2)
grep -q "<release version=\"$version\"" "$METAINFO" || fail "the metainfo has no release $version"

PAGE=$SHARE/man/man6/cheque12.6.gz
[ -f "$PAGE" ] || fail "no compressed manual page in man6"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$PAGE" >"$WORK/page.txt" 2>"$WORK/man.log"
[ ! -s "$WORK/man.log" ] || { cat "$WORK/man.log" >&2; fail "man -l warned"; }
for heading in NAME SYNOPSIS OPTIONS KEYS "EXIT STATUS" FILES; do
    grep -q "^$heading" "$WORK/page.txt" || fail "the manual page has no $heading"
done
for option in --fullscreen --window --renderer --verbose --install-screensaver --help --version PrintScreen Alt+Enter; do
    grep -q -- "$option" "$WORK/page.txt" || fail "the manual page does not mention $option"
done
grep -q "cheque12 $version" "$WORK/page.txt" || fail "the manual page is not of version $version"
DOCS=$SHARE/doc/cheque12
[ -f "$DOCS/changelog.gz" ] && gzip -t "$DOCS/changelog.gz" || fail "no changelog.gz"
zcat "$DOCS/changelog.gz" | head -n 1 | grep -q "^cheque12 ($version) " || fail "the changelog's last entry is not $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$DOCS/copyright" ||
    fail "no machine-readable copyright file"
grep -q "xscreensaver-settings" "$WORK/page.txt" || fail "the manual page does not say how to choose the screensaver"

# The screensaver: XScreenSaver's settings file, and the hack where xscreensaver looks.
HACK=$PREFIX/libexec/xscreensaver/cheque12
[ -L "$HACK" ] && [ "$(readlink -f "$HACK")" = "$(readlink -f "$PREFIX/bin/cheque12")" ] ||
    fail "libexec/xscreensaver/cheque12 is not a link to the installed program"
SETTINGS=$SHARE/xscreensaver/config/cheque12.xml
[ -f "$SETTINGS" ] || fail "no xscreensaver/config/cheque12.xml"
grep -q '<screensaver name="cheque12"' "$SETTINGS" || fail "the settings file is not cheque12's"
grep -q 'type="slider" arg="--auto %"' "$SETTINGS" || fail "the settings file has no slider for --auto"
grep -q '<boolean .*arg-set="--sound"' "$SETTINGS" || fail "the settings file has no checkbox for the sound"
# Every argument it can give, at its slider's ends, is one the program takes.
read -r low high < <(sed -n 's/.*low="\([0-9]*\)" high="\([0-9]*\)".*/\1 \2/p' "$SETTINGS")
for seconds in $low $high; do
    # shellcheck disable=SC2046 # one word per argument
    arguments=$(grep -o 'arg\(-set\)\?="[^"]*"' "$SETTINGS" | sed 's/.*="\(.*\)"/\1/; s/%/'"$seconds"'/')
    # shellcheck disable=SC2086
    "$HACK" $arguments --help >/dev/null 2>"$WORK/hack.log" ||
        { cat "$WORK/hack.log" >&2; fail "the program refuses the settings file's arguments: $arguments"; }
done
echo "installed: program, checking tool (two names, one page), desktop entry, metainfo ($shots screenshots), $sizes icon sizes, manual page, changelog, copyright, screensaver; all valid"
