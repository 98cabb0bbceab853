#!/usr/bin/env bash
# Alt+Enter switches between fullscreen and a window and back, and is no key to the
# program; at every size the picture stays whole, at the largest whole scale, centred.
source "$(dirname "$0")/lib.sh"
start_at_first_pattern "$1"
capture
save_picture fullscreen
[ "$(red_pixels)" -gt 0 ] || fail "no pattern to compare"

# geometry_is W H: the window has become that size (after a capture).
geometry_is() { capture && [ "$WIN_W" -eq "$1" ] && [ "$WIN_H" -eq "$2" ]; }

# same_picture NAME: the picture at this size is the one seen fullscreen, pixel for
# pixel, framed by black where the window is larger than the picture.
same_picture() {
    capture
    save_picture "$1"
    [ "$(differing_pixels fullscreen "$1")" = 0 ] || return 1
    if [ "$PIC_X" -gt "$WIN_X" ]; then
        [ "$(root_rgb $((PIC_X - 1)) $((PIC_Y + 100)))" = "0 0 0" ] || return 1
    fi
    if [ "$PIC_Y" -gt "$WIN_Y" ]; then
        [ "$(root_rgb $((PIC_X + 100)) $((PIC_Y - 1)))" = "0 0 0" ] || return 1
    fi
}

# picture_whole NAME: soon after a change of size the picture shows whole again.
picture_whole() {
    wait_until 5 same_picture "$1" ||
        fail "$1: $(differing_pixels fullscreen "$1") pixels differ from the fullscreen picture"
}

toggle() {
    xdotool mousemove --window "$WINDOW" 50 50
    press alt+Return
}

geometry_is "$ROOT_W" "$ROOT_H" || fail "not fullscreen at start: ${WIN_W}x${WIN_H}"
toggle
# The window: the largest whole scale of 640 x 480 the desktop has room for.
wait_until 5 geometry_is 1280 960 || fail "Alt+Enter gave a ${WIN_W}x${WIN_H} window"
picture_whole window

xdotool windowsize "$WINDOW" 700 500
wait_until 5 geometry_is 700 500 || fail "window did not take 700x500: ${WIN_W}x${WIN_H}"
[ "$SCALE" -eq 1 ] && [ $((PIC_X - WIN_X)) -eq 30 ] && [ $((PIC_Y - WIN_Y)) -eq 10 ] ||
    fail "700x500 window: picture not centred at scale 1"
picture_whole small-window

toggle
wait_until 5 geometry_is "$ROOT_W" "$ROOT_H" || fail "Alt+Enter did not return to fullscreen"
[ "$SCALE" -eq 2 ] || fail "fullscreen again at scale $SCALE"
picture_whole fullscreen-again

# None of this was a key: no new cheque was started, and keys still work.
[ "$(beep_count)" -eq 1 ] || fail "Alt+Enter started a new cheque"
running || fail "the program ended"
escape_ends
note "fullscreen, window, 700x500 and fullscreen again: the same whole picture${HAVE_WM:+ (with a window manager)}"
