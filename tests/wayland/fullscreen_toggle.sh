#!/usr/bin/env bash
# Under Wayland the program starts full screen; Alt+Enter asks the compositor for a window
# and again for full screen, which sway's own view of its windows shows, and is no key to
# the program: the first pattern stays, drawn again as the reference picture has it.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_compositor

# The program's window's full-screen mode as sway has it: 1 full screen, 0 not.
fullscreen_mode() {
    local socket
    socket=$(ls "$RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    swaymsg -s "$socket" -t get_tree 2>/dev/null |
        awk '/"fullscreen_mode":/ {mode = $2} /"app_id": "cheque12"/ {sub(",", "", mode); print mode; exit}'
}

start_program
wait_for_window
wait_for_pattern 1
[ "$(fullscreen_mode)" = 1 ] || fail "not full screen at the start (mode '$(fullscreen_mode)')"
alt_enter
wait_until 5 eval '[ "$(fullscreen_mode)" = 0 ]' || fail "Alt+Enter left it full screen"
alt_enter
wait_until 5 eval '[ "$(fullscreen_mode)" = 1 ]' || fail "the second Alt+Enter did not make it full screen"
sleep 0.5
capture
expect_first_pattern "after Alt+Enter twice"
[ "$(beep_count)" -eq 1 ] || fail "Alt+Enter reached the program: $(beep_count) beeps"
note "Alt+Enter: a window, then full screen again; the first pattern stayed, pixel for pixel"
