#!/usr/bin/env bash
# On an 8-bit X display whose visual is a colour map (PseudoColor, 256 cells: room for
# the 16 colours) the program draws as on any other, through Xlib in the window's
# format: the first pattern exactly as the reference picture has it. A display of shades
# of grey alone (StaticGray, GrayScale) cannot show colour: the program says "Monitor
# not suitable for this program" and ends with status 0, as on a monochrome monitor.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"

start_desktop 1280x1024 8
xdpyinfo 2>/dev/null | grep -A3 'default visual id' | grep -q 'class: *PseudoColor' ||
    fail "Xvfb's 8-bit screen is not PseudoColor"
# SDL's renderer cannot draw there either: asked for, it is passed over.
for arguments in "--verbose" "--renderer --verbose"; do
    # shellcheck disable=SC2086 # the arguments are words
    start_program $arguments
    wait_for_window
    wait_for_pattern 1
    capture
    expect_first_pattern "8-bit PseudoColor, $arguments"
    grep -q '^cheque12: presenting through Xlib images on an 8-bit PseudoColor display$' "$WORK/program.err" ||
        fail "8-bit PseudoColor, $arguments: not presented through Xlib: $(cat "$WORK/program.err")"
    press Escape
    wait_for_exit 5
    [ "$EXIT_STATUS" -eq 0 ] || fail "8-bit PseudoColor, $arguments: Esc ended with status $EXIT_STATUS"
    note "8-bit PseudoColor, $arguments: the reference picture, pixel for pixel, at scale $SCALE"
done
kill "$WM_PID" "$XVFB_PID" 2>/dev/null
wait "$WM_PID" "$XVFB_PID" 2>/dev/null
WM_PID="" XVFB_PID=""

# The grey displays, Xvfb's visual classes 0 and 1.
for grey in 0:StaticGray 1:GrayScale; do
    start_xvfb 1280x1024 8 -cc "${grey%:*}"
    start_program
    wait_for_exit 10
    [ "$EXIT_STATUS" -eq 0 ] || fail "${grey#*:}: status $EXIT_STATUS, not 0"
    grep -qx "Monitor not suitable for this program" "$WORK/program.out" "$WORK/program.err" ||
        fail "${grey#*:}: no 'Monitor not suitable for this program': $(cat "$WORK/program.out" "$WORK/program.err")"
    [ -z "$(xdotool search --name '^cheque12$' 2>/dev/null)" ] || fail "${grey#*:}: a window was opened"
    note "8-bit ${grey#*:}: Monitor not suitable for this program, status 0"
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
done
