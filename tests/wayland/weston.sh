#!/usr/bin/env bash
# Under weston, which draws no window decorations, smooths what it enlarges, and has a
# keyboard before the window opens: the first pattern pixel for pixel, full screen with no
# decorations and, after Alt+Enter, in a window that libdecor decorates; on a scaled output
# too. Keys reach it (Space, Return, a held Space repeating), SIGTERM ends it at once, and
# weston gone ends it with one line and status 1.
source "$(dirname "$0")/lib.sh"
E2E_DISPLAY_TOOLS+=" weston weston-screenshooter weston-debug"
E2E_DISPLAY_PACKAGES+=" weston"
e2e_begin "$1"
[ -n "$(dpkg -L libdecor-0-plugin-1-cairo 2>/dev/null | grep '\.so$')" ] ||
    missing "libdecor's cairo plugin is missing (package libdecor-0-plugin-1-cairo)"

start_compositor 1920x1200
start_weston 1600x1200
start_program
wait_for_window
wait_for_pattern 1
capture
expect_first_pattern "full screen on weston"
smoothed=$(enlarged_exactly) || fail "full screen on weston: $smoothed"
[ "$(program_subsurfaces)" -eq 1 ] || fail "full screen with $(program_subsurfaces) subsurfaces: decorations drawn?"
note "full screen on weston: the first pattern pixel for pixel at scale $SCALE, no decorations"

alt_enter
wait_until 5 eval '[ "$(program_subsurfaces)" -gt 1 ]' || fail "Alt+Enter: no window decorations"
# Drawn again at the window's size.
wait_until 5 eval 'capture; shows_reference windowed' || expect_first_pattern "in a window on weston"
smoothed=$(enlarged_exactly) || fail "in a window on weston: $smoothed"
[ "$(beep_count)" -eq 1 ] || fail "Alt+Enter reached the program: $(beep_count) beeps"
note "in a window on weston: libdecor's decorations, the first pattern pixel for pixel at scale $SCALE"

# Space: the contact screen, which stays; Return: a new cheque and its pattern.
press space
wait_until 5 eval 'capture; shows_contact_screen' || fail "Space brought no contact screen"
sleep 1
[ "$(beep_count)" -eq 1 ] || fail "a new pattern was drawn instead of the contact screen"
press Return
wait_for_pattern 2
# Space held: the contact screen, then its repeat is any other key there: a new cheque.
hold space 2000
wait_for_pattern 3
note "on weston: Space showed the contact screen, Return a new cheque, a held Space repeated"

kill -TERM "$PROGRAM_PID"
wait_for_exit 2
[ "$EXIT_STATUS" -eq 143 ] || fail "SIGTERM: status $EXIT_STATUS, not 143"
note "on weston: SIGTERM, status 143"

# On a scaled output, the largest whole number of output pixels a picture pixel; weston gone.
stop_weston
start_weston 1280x1024 2
start_program
wait_for_window
wait_for_pattern 1
capture
[ "$SCALE" -eq 4 ] || fail "at scale 2 on weston: the picture at scale $SCALE, not 4"
expect_first_pattern "at scale 2 on weston"
smoothed=$(enlarged_exactly) || fail "at scale 2 on weston: $smoothed"
stop_weston
wait_for_exit 2
[ "$EXIT_STATUS" -eq 1 ] || fail "weston gone: status $EXIT_STATUS, not 1"
[ "$(cat "$WORK/program.err")" = "cheque12: the connection to the display was lost" ] ||
    fail "weston gone: not the one line on stderr"
note "at scale 2 on weston: the first pattern pixel for pixel, each picture pixel 4 x 4; weston gone: status 1, one line"
