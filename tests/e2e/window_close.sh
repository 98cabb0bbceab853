#!/usr/bin/env bash
# The window's close button ends the program at once with status 0, while drawing and
# while waiting for a key. (The button sends WM_DELETE_WINDOW; send_close does the same.)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
CLOSE=$2
start_desktop

for moment in drawing waiting; do
    start_program
    wait_for_window
    if [ $moment = waiting ]; then wait_for_pattern 1; fi
    [ $moment = drawing ] && [ "$(beep_count)" -gt 0 ] && fail "pattern finished before the close"
    "$CLOSE" "$WINDOW" || fail "could not send the close request"
    wait_for_exit 2
    [ "$EXIT_STATUS" -eq 0 ] || fail "closed while $moment: status $EXIT_STATUS"
    [ $moment = drawing ] && [ "$(beep_count)" -gt 0 ] && fail "the pattern went on after the close"
done

# A window destroyed under the program (xdotool windowclose) ends it within a second,
# with status 1 and one line that says so, while drawing and while waiting.
for moment in drawing waiting; do
    start_program
    wait_for_window
    if [ $moment = waiting ]; then wait_for_pattern 1; fi
    xdotool windowclose "$WINDOW"
    wait_for_exit 2 # whole seconds: 1 could be over at once
    [ "$EXIT_STATUS" -eq 1 ] || fail "a window destroyed while $moment: status $EXIT_STATUS, not 1"
    [ "$(cat "$WORK/program.err")" = "cheque12: the window was destroyed from outside" ] ||
        fail "a window destroyed while $moment: not the one line on stderr"
done
note "close button ends with status 0; a destroyed window with status 1 and one line"
