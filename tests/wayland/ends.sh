#!/usr/bin/env bash
# Under Wayland SIGTERM ends the program at once with status 143, and a compositor gone
# while it waits for a key ends it with one line and status 1, as a lost X server does.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_compositor

start_program
wait_for_window
[ "$(beep_count)" -eq 0 ] || fail "pattern finished before SIGTERM"
kill -TERM "$PROGRAM_PID"
wait_for_exit 2
[ "$EXIT_STATUS" -eq 143 ] || fail "SIGTERM while drawing: status $EXIT_STATUS, not 143"
note "SIGTERM while drawing: status 143"

start_program
wait_for_window
wait_for_pattern 1
stop_compositor
wait_for_exit 2
[ "$EXIT_STATUS" -eq 1 ] || fail "compositor gone: status $EXIT_STATUS, not 1"
[ "$(cat "$WORK/program.err")" = "cheque12: the connection to the display was lost" ] ||
    fail "compositor gone: not the one line on stderr"
note "the compositor gone: status 1, one line"
