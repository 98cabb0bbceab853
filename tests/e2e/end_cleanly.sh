#!/usr/bin/env bash
# The program ends cleanly, and soon, however the world around it fails: started without
# standard streams, its X server gone or stopped, no sound card.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"

# elapsed_since NANOSECONDS: milliseconds since then.
elapsed_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

# Started with descriptors 0-2 closed, it still beeps, and Esc and SIGTERM still end it
# (the X connection must not take descriptor 2, where a library's message would break it).
start_desktop
for ending in Escape:0 TERM:143; do
    IFS=: read -r how want <<<"$ending"
    collect_audio
    env -u WAYLAND_DISPLAY LD_PRELOAD="$FAKETIME_LIB" FAKETIME="2026-12-24 12:34:56.78" \
        FAKETIME_DONT_FAKE_MONOTONIC=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
        SDL_DISKAUDIOFILE="$WORK/audio.fifo" "$PROGRAM" <&- >&- 2>&- &
    PROGRAM_PID=$!
    wait_for_window
    wait_for_pattern 1
    if [ "$how" = Escape ]; then press Escape; else kill -s "$how" "$PROGRAM_PID"; fi
    wait_for_exit 2
    [ "$EXIT_STATUS" -eq "$want" ] || fail "without fds 0-2, $how: status $EXIT_STATUS, not $want"
done
note "without fds 0-2 it beeps, and Esc and SIGTERM end it"

# The X server dies while the program waits for a key: status 1 and one line.
start_program
wait_for_window
wait_for_pattern 1
kill "$XVFB_PID" "$WM_PID" 2>/dev/null
wait "$XVFB_PID" "$WM_PID" 2>/dev/null
XVFB_PID="" WM_PID=""
wait_for_exit 2 # whole seconds: 1 could be over at once
[ "$EXIT_STATUS" -eq 1 ] || fail "X server gone: status $EXIT_STATUS, not 1"
[ "$(cat "$WORK/program.err")" = "cheque12: the connection to the display was lost" ] ||
    fail "X server gone: not the one line on stderr"
note "the X server gone: status 1, one line"

# A stopped X server (it accepts the connection and never answers) leaves the program
# inside the window system's library; a terminating signal still ends it within a
# second, whether the server stopped before the program started or while it waits.
for moment in starting waiting; do
    start_xvfb
    if [ $moment = starting ]; then
        kill -STOP "$XVFB_PID"
        start_program
        sleep 0.5
    else
        start_program
        wait_for_window
        wait_for_pattern 1
        kill -STOP "$XVFB_PID"
    fi
    running || fail "ended by itself with the X server stopped while $moment"
    sent=$(date +%s%N)
    kill -TERM "$PROGRAM_PID"
    wait_for_exit 2
    took=$(elapsed_since "$sent")
    kill -CONT "$XVFB_PID"
    [ "$EXIT_STATUS" -eq 143 ] || fail "X server stopped while $moment: status $EXIT_STATUS, not 143"
    [ "$took" -lt 1000 ] || fail "X server stopped while $moment: SIGTERM took ${took} ms"
    kill "$XVFB_PID" && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
done
note "a stopped X server: SIGTERM still ends the program within a second"

# Without a sound card, normal on a demonstration machine, the beep is simply not heard:
# nothing on stderr, not even the sound library's complaints; with --verbose, one line.
if [ -e /dev/snd/pcmC0D0p ]; then
    note "this machine has a sound card: the no-sound case is not run"
    exit 0
fi
start_xvfb
# new_cheque_began: the cheque area, full of pattern a moment ago, has been cleared.
most_red=0
new_cheque_began() {
    capture || return 1
    local now
    now=$(red_pixels)
    [ "$now" -gt "$most_red" ] && most_red=$now
    [ "$most_red" -gt 1000 ] && [ "$now" -lt $((most_red / 2)) ]
}
for verbose in "" --verbose; do
    # shellcheck disable=SC2086 # no argument, or one
    env -u WAYLAND_DISPLAY LD_PRELOAD="$FAKETIME_LIB" FAKETIME="2026-12-24 12:34:56.78" \
        FAKETIME_DONT_FAKE_MONOTONIC=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=alsa \
        "$PROGRAM" --window --auto 0 $verbose >"$WORK/program.out" 2>"$WORK/program.err" </dev/null &
    PROGRAM_PID=$!
    wait_for_window
    most_red=0
    # --auto 0: the next cheque follows the first pattern's beep at once.
    wait_until 40 new_cheque_began || fail "${verbose:-quiet}: the first pattern did not end"
    sleep 0.5
    if [ -z "$verbose" ]; then
        [ ! -s "$WORK/program.err" ] || fail "without a sound card and --verbose, it said: $(cat "$WORK/program.err")"
    else
        [ "$(grep -c . "$WORK/program.err")" -le 2 ] && [ "$(grep -c '^cheque12: no sound: ' "$WORK/program.err")" -eq 1 ] &&
            ! grep -v '^cheque12: ' "$WORK/program.err" >/dev/null ||
            fail "without a sound card, --verbose said, not one line about the sound: $(cat "$WORK/program.err")"
    fi
    kill -TERM "$PROGRAM_PID"
    wait_for_exit 2
done
note "no sound card: nothing said; with --verbose: $(grep '^cheque12: no sound' "$WORK/program.err")"
