#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program at once, whatever it is doing, with the
# usual status 128 + signal and no core dump.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_desktop

for case in TERM:drawing:143 INT:drawing:130 TERM:waiting:143 HUP:contact:129; do
    IFS=: read -r signal moment want <<<"$case"
    start_program
    wait_for_window
    case $moment in
    drawing) [ "$(beep_count)" -eq 0 ] || fail "pattern finished before SIG$signal" ;;
    waiting) wait_for_pattern 1 ;;
    contact) wait_for_pattern 1 && press space && sleep 0.5 ;;
    esac
    kill -s "$signal" "$PROGRAM_PID"
    wait_for_exit 2
    [ "$EXIT_STATUS" -eq "$want" ] || fail "SIG$signal while $moment: status $EXIT_STATUS, not $want"
    [ $moment = drawing ] && [ "$(beep_count)" -gt 0 ] && fail "drawing went on after SIG$signal"
    grep -qi "core dumped\|segmentation\|abort" "$WORK/program.err" && fail "crash on SIG$signal"
done
# During a replay's unseen sweep (999 cheques made before the one named) the signal is
# noticed between two of them, not by the grace timer 700 ms later.
start_program --window --replay 2026-12-24T12:34:56.78/1000
wait_for_window
[ "$(beep_count)" -eq 0 ] || fail "the replay's pattern finished before SIGTERM"
sent=$(date +%s%N)
kill -s TERM "$PROGRAM_PID"
wait_for_exit 2
took=$((($(date +%s%N) - sent) / 1000000))
[ "$EXIT_STATUS" -eq 143 ] || fail "SIGTERM while replaying: status $EXIT_STATUS, not 143"
[ "$took" -lt 500 ] || fail "SIGTERM while replaying took ${took} ms to end it"
note "signals end the program with 128 + signal, also while a replay makes its cheques"
