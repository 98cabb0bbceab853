#!/usr/bin/env bash
# Under Wayland the compositor says how fast a held key repeats and the program repeats it:
# Space held after a pattern brings the contact screen, and its repeat, any other key
# there, a new cheque whose pattern ends with a beep. With the compositor's rate at 0 the
# same hold brings the contact screen only, which stays.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_compositor
ipc_socket=$(ls "$RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -n 1)

# The cases: sway's repeat rate for keyboards (a second; its delay stays 600 ms), and
# what a 2-second hold of Space after the first pattern brings.
while read -r rate expected; do
    swaymsg -s "$ipc_socket" "input type:keyboard repeat_rate $rate" >/dev/null ||
        fail "sway took no repeat rate $rate"
    start_program
    wait_for_window
    wait_for_pattern 1
    hold space 2000
    case $expected in
    repeated)
        wait_for_pattern 2
        note "repeat rate $rate: Space held brought the contact screen, then a new cheque's pattern" ;;
    once)
        wait_until 5 eval 'capture; shows_contact_screen' || fail "rate $rate: no contact screen after Space"
        sleep 1
        [ "$(beep_count)" -eq 1 ] || fail "rate $rate: a held Space repeated"
        capture
        shows_contact_screen || fail "rate $rate: the contact screen went"
        note "repeat rate $rate: Space held brought the contact screen, which stayed" ;;
    esac
    kill -TERM "$PROGRAM_PID"
    wait_for_exit 5
done <<'CASES'
25 repeated
0 once
CASES
