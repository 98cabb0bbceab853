#!/usr/bin/env bash
# Without any display the program reports it on the terminal and, with no terminal to
# read a key from, ends at once with status 1.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"

start=$(date +%s%N)
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$PROGRAM" \
    >"$WORK/program.out" 2>"$WORK/program.err" </dev/null &
PROGRAM_PID=$!
wait_for_exit 5
elapsed=$((($(date +%s%N) - start) / 1000000))

[ "$EXIT_STATUS" -eq 1 ] || fail "status $EXIT_STATUS, not 1"
[ "$elapsed" -lt 1000 ] || fail "took ${elapsed} ms to give up"
grep -qx "Illegal function call" "$WORK/program.err" || fail "no 'Illegal function call'"
grep -qx "Hit any key to return to system" "$WORK/program.err" || fail "no prompt"
grep -q "^cheque12: cannot open a window: ." "$WORK/program.err" || fail "no reason given"
[ ! -s "$WORK/program.out" ] || fail "standard output is not empty"
note "ended with status 1 after ${elapsed} ms: $(grep '^cheque12:' "$WORK/program.err")"
