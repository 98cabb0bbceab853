#!/usr/bin/env bash
# As a screensaver in a window a small client made (--window-id, or XSCREENSAVER_WINDOW):
# the first pattern as the snapshot tool draws it, at the largest whole scale that fits,
# centred on black, also after the window is resized; on SIGTERM the window shows its
# own background again and is as it was. An id that names no window it can draw in gets
# one line and status 1.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
TEST_WINDOW=$2
command -v xwininfo >/dev/null && command -v xprop >/dev/null || missing "xwininfo and xprop are missing (package x11-utils)"
start_xvfb 1600x1200

"$TEST_WINDOW" 900 700 >"$WORK/window.ids" 2>"$WORK/window.err" &
OTHER_PIDS+=($!)
wait_until 10 test -s "$WORK/window.ids" || fail "the test window did not appear"
read -r WINDOW PIXMAP INPUT_ONLY <"$WORK/window.ids"
window_state() { xprop -id "$WINDOW"; xwininfo -id "$WINDOW" -events -stats | grep -v "^xwininfo:"; }
window_state >"$WORK/before.state"

# is_black X Y...: those window pixels of the last capture are black.
is_black() {
    while [ $# -gt 1 ]; do
        [ "$(root_rgb $((WIN_X + $1)) $((WIN_Y + $2)))" = "0 0 0" ] || return 1
        shift 2
    done
}

start_program --window-id "$WINDOW" --auto 3600
wait_until 40 eval 'capture && shows_reference small' || fail "the window never showed the first pattern"
[ "$SCALE" = 1 ] && [ "$PIC_X" = 130 ] && [ "$PIC_Y" = 110 ] || fail "the picture is at scale $SCALE, at $PIC_X,$PIC_Y"
is_black 0 0 129 350 770 350 450 109 450 590 899 699 || fail "the window is not black around the picture"

# A bigger window: the picture follows, at the new scale.
xdotool windowsize "$WINDOW" 1400 1100
wait_until 20 eval 'capture && [ "$WIN_W" = 1400 ] && shows_reference big' ||
    fail "after the resize the window never showed the first pattern again"
[ "$SCALE" = 2 ] && [ "$PIC_X" = 60 ] && [ "$PIC_Y" = 70 ] || fail "resized: the picture is at scale $SCALE, at $PIC_X,$PIC_Y"
is_black 0 0 59 500 1340 500 700 69 700 1030 1399 1099 || fail "the resized window is not black around the picture"

kill -TERM "$PROGRAM_PID"
wait_for_exit 5
[ "$EXIT_STATUS" = 143 ] || fail "status $EXIT_STATUS after SIGTERM, not 143"
capture
others=$(convert -size "${ROOT_W}x${ROOT_H}" -depth 8 "rgb:$SHOT" -crop "1400x1100+0+0" +repage \
    -fill black -opaque "rgb(0,0,255)" -format "%[fx:mean > 0 ? 1 : 0]" info:)
[ "$others" = 0 ] || fail "the window does not show its own blue background again"
xdotool windowsize "$WINDOW" 900 700
window_state >"$WORK/after.state"
diff "$WORK/before.state" "$WORK/after.state" >&2 || fail "the window is not given back as it was"

# XScreenSaver names its window in the environment, whatever the command line's --root.
XSCREENSAVER_WINDOW=$WINDOW start_program --root
wait_until 20 eval 'capture && frame_shown' || fail "XSCREENSAVER_WINDOW: the frame never showed in the window"
kill -TERM "$PROGRAM_PID"
wait_for_exit 5

# Ids that name no window to draw in: nothing there, a pixmap, an input-only window.
for id in 0x7ffffff0 "$PIXMAP" "$INPUT_ONLY"; do
    start_program --window-id "$id"
    wait_for_exit 10
    [ "$EXIT_STATUS" = 1 ] || fail "--window-id $id: status $EXIT_STATUS, not 1"
    [ "$(wc -l <"$WORK/program.err")" = 1 ] || fail "--window-id $id: not one line: $(cat "$WORK/program.err")"
    grep -q "^cheque12: window $id " "$WORK/program.err" || fail "--window-id $id: $(cat "$WORK/program.err")"
done
note "window: the first pattern at scales 1 and 2, centred on black; given back blue and as it was; bad ids refused"
