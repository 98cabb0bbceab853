#!/usr/bin/env bash
# Space after a pattern shows the contact screen in the cheque area; Esc there ends the
# program with status 0, the window gone.
source "$(dirname "$0")/lib.sh"
start_at_first_pattern "$1"

press space
contact_shown() {
    capture
    # White heading in row 14, black address lines in rows 16-18, no pattern left.
    count_attributes 48 208 600 223 | awk '$1 == 15 {w = $2} END {exit !(w > 100)}' &&
        count_attributes 48 240 600 287 | awk '$1 == 8 {b = $2} END {exit !(b > 100)}' &&
        [ "$(red_pixels)" -eq 0 ]
}
wait_until 5 contact_shown || fail "no contact screen after Space"
# The frame and the panels around it stay as they were.
expect_attributes band 8 8,8 632,471
expect_attributes highlight 15 26,184 26,404
sleep 1
[ "$(beep_count)" -eq 1 ] || fail "a new pattern was drawn instead of the contact screen"

escape_ends "on the contact screen"
xdotool search --name '^cheque12$' >/dev/null 2>&1 && fail "the window is still there"
note "contact screen shown; Esc ended with status 0"
