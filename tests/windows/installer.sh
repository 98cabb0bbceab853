#!/usr/bin/env bash
# The installer as a person runs it under wine, pressing Return on each page: the
# licence, the folder, the files, and a last page whose "Run cheque12", ticked, starts
# the installed program, whose window shows the first cheque's frame. The uninstaller
# then takes it all away.
#   installer.sh BUILD_DIR WINE_PREFIX VERSION
source "$(dirname "$0")/lib.sh"
windows_begin "$1" "$2"
VERSION=$3
SETUP=$BUILD/cheque12-$VERSION-windows-x64-setup.exe
[ -f "$SETUP" ] || fail "no $SETUP (the windows_package test makes it)"
export E2E_BARE_X=1 # wine keeps a window's frame itself
start_desktop 1280x1024
program_files=$WINEPREFIX/drive_c/Program\ Files/cheque12

wine "$SETUP" >"$WORK/setup.out" 2>&1 &
OTHER_PIDS+=($!)
SETUP_WINDOW=$(timeout 60 xdotool search --sync --onlyvisible --name "^cheque12 $VERSION Setup" 2>/dev/null | head -n 1)
[ -n "$SETUP_WINDOW" ] || fail "the installer showed no window"
# page_shows NAME: the installer's window shows the page NAME's picture saved before
# (a page differs from the one before it once it has been drawn).
shot_of_setup() { xwd -id "$SETUP_WINDOW" -silent | convert xwd:- "$WORK/$1.png" 2>/dev/null; }
page_changed() {
    shot_of_setup now || return 1
    [ "$(compare -metric AE "$WORK/$1.png" "$WORK/now.png" null: 2>&1)" != 0 ]
}
# next_page NAME: Return on the page shown, once it has settled, then a new page.
next_page() {
    sleep 1
    shot_of_setup "$1"
    xdotool windowactivate --sync "$SETUP_WINDOW" key --delay 100 Return 2>/dev/null ||
        xdotool key --window "$SETUP_WINDOW" Return
    wait_until 30 page_changed "$1" || fail "Return on the $1 page brought no other page"
}
next_page licence   # I Agree
next_page folder    # Install: the files are copied, then the last page follows by itself
wait_until 60 test -f "$program_files/uninstall.exe" || fail "the installer copied no files"
sleep 2
shot_of_setup finish
cp "$WORK/finish.png" "$WORK/last-page.png"
xdotool windowactivate --sync "$SETUP_WINDOW" key --delay 100 Return 2>/dev/null ||
    xdotool key --window "$SETUP_WINDOW" Return # Finish, with "Run cheque12" ticked

# The program the last page started: the installed one, in its window.
WINDOW=$(timeout 60 xdotool search --sync --onlyvisible --name '^cheque12$' 2>/dev/null | head -n 1)
[ -n "$WINDOW" ] || fail "Finish started no cheque12 window (kept: $WORK/last-page.png)"
wait_until 30 frame_shown || fail "the started program's window never showed the frame"
pgrep -f 'Program Files.cheque12.cheque12\.exe' >/dev/null || fail "the program started is not the installed one"
wineserver --kill
wineserver --wait

wine "C:\\Program Files\\cheque12\\uninstall.exe" /S "_?=C:\\Program Files\\cheque12" || fail "the uninstaller failed"
wineserver --wait
left=$(find "$program_files" -type f ! -name uninstall.exe 2>/dev/null)
[ -z "$left" ] || fail "the uninstaller left: $left"
note "the installer's pages went by with Return, and its last page started the installed cheque12"
