#!/usr/bin/env bash
# cheque12.scr under wine. /s: full screen, it draws the first cheque, and ends with status
# 0 on a key, a click or a real move of the mouse, but not on a nudge of a pixel or two.
# /p HWND: it fills that window and ends with it. /c: a message, ended by its OK button.
#   screensaver.sh BUILD_DIR WINE_PREFIX
source "$(dirname "$0")/lib.sh"
windows_begin "$1" "$2"
export E2E_BARE_X=1
start_desktop 1600x1200

# end_by NAME ACTION...: a screensaver started and ended by that action.
end_by() {
    local name=$1
    shift
    xdotool mousemove --sync 600 500 # where the pointer rests as the screensaver starts
    start_windows_program cheque12.scr /s
    wait_for_window
    geometry_is "$ROOT_W" "$ROOT_H" || fail "$name: the screensaver covers ${WIN_W}x${WIN_H}, not the screen"
    xdotool mousemove_relative --sync 2 1
    sleep 1
    running || fail "$name: a nudge of the mouse ended the screensaver"
    "$@"
    wait_for_exit 10
    [ "$EXIT_STATUS" -eq 0 ] || fail "$name: ended with status $EXIT_STATUS"
    note "$name ends it"
}
end_by key xdotool key x
end_by click xdotool click 1
end_by "mouse move" xdotool mousemove_relative 40 30

wine "$BUILD/preview_host.exe" "$(winepath --windows "$BUILD/cheque12.scr")" 3 >"$WORK/preview.out" 2>&1 ||
    fail "preview: $(grep -v '^ALSA' "$WORK/preview.out")"
note "preview: $(grep -v '^ALSA' "$WORK/preview.out" | tr '\n' ' ')"

start_windows_program cheque12.scr /c
message=$(timeout 20 xdotool search --sync --onlyvisible --name '^cheque12$' 2>/dev/null | head -n 1)
[ -n "$message" ] || fail "/c showed no message"
sleep 0.5
xdotool mousemove --window "$message" 20 20 # the bare X server's keys go where the pointer is
xdotool key Return
wait_for_exit 10
[ "$EXIT_STATUS" -eq 0 ] || fail "/c ended with status $EXIT_STATUS"
note "/c shows its message until OK"
