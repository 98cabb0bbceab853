#!/usr/bin/env bash
# The exhibition mode: with --auto SECONDS the program goes on by itself after a pattern,
# and from the contact screen, once no key has come for SECONDS; keys work meanwhile.
source "$(dirname "$0")/lib.sh"

# Two different cheques, one after the other, with nobody at the keyboard.
start_at_first_pattern "$1" --auto 1
capture
save_picture first
wait_for_pattern 2
capture
save_picture second
[ "$(differing_pixels first second)" -gt 1000 ] || fail "the second cheque looks like the first"
kill "$PROGRAM_PID"
wait_for_exit 5

# Space still shows the contact screen, which then goes on by itself; Esc still ends.
start_program --auto 5 # with its beeps counted afresh
wait_for_window
wait_for_pattern 1
press space
contact_shown() {
    capture
    count_attributes 48 208 600 223 | awk '$1 == 15 {w = $2} END {exit !(w > 100)}' && [ "$(red_pixels)" -eq 0 ]
}
wait_until 5 contact_shown || fail "no contact screen after Space"
[ "$(beep_count)" -eq 1 ] || fail "a new pattern was drawn instead of the contact screen"
wait_for_pattern 2
escape_ends
note "--auto: two cheques without a key; the contact screen went on by itself; Esc ended"
