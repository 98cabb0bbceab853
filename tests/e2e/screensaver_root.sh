#!/usr/bin/env bash
# As a screensaver on the root window: the frame and the first pattern, pixel for pixel
# as the snapshot tool draws them, at the largest whole scale that fits and centred on
# black; no window of its own, no key events asked for, two threads; and on SIGTERM it
# ends at once and the root window is as it was, its pixels, properties and the events
# asked of it.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
command -v xwininfo >/dev/null && command -v xprop >/dev/null || missing "xwininfo and xprop are missing (package x11-utils)"
start_xvfb 1920x1080
WINDOW=$(xwininfo -root | awk '/Window id:/ {print $4}')

# What the root window is before: its pixels, properties and the events clients want of it.
capture
cp "$SHOT" "$WORK/before.rgb"
root_state() { xprop -root; xwininfo -root -events -stats | grep -v "^xwininfo:"; }
root_state >"$WORK/before.state"

start_program --root --auto 3600
wait_until 40 eval 'capture && shows_reference root' || fail "the root window never showed the first pattern"
[ "$SCALE" = 2 ] && [ "$PIC_X" = 320 ] && [ "$PIC_Y" = 60 ] || fail "the picture is at scale $SCALE, at $PIC_X,$PIC_Y"
for point in "0 0" "319 540" "1600 540" "960 59" "960 1020" "1919 1079"; do
    # shellcheck disable=SC2086
    [ "$(root_rgb $point)" = "0 0 0" ] || fail "the root window at $point is $(root_rgb $point), not black"
done
[ "$(xdotool search --name '^cheque12$' 2>/dev/null | wc -l)" = 0 ] || fail "a window of its own appeared"
xwininfo -root -events | sed -n '/Someone wants/,$p' >"$WORK/events.txt"
grep -qi "key\|button\|pointer" "$WORK/events.txt" && fail "key or pointer events asked for: $(cat "$WORK/events.txt")"
threads=$(awk '/^Threads:/ {print $2}' /proc/"$PROGRAM_PID"/status)
[ "$threads" = 2 ] || fail "$threads threads, not the program's own and the signals'"
[ ! -s "$WORK/program.err" ] || fail "it said something: $(cat "$WORK/program.err")"

kill -TERM "$PROGRAM_PID"
sent=$EPOCHREALTIME
wait "$PROGRAM_PID"
EXIT_STATUS=$?
took_ms=$(awk -v a="$sent" -v b="$EPOCHREALTIME" 'BEGIN {printf "%d", (b - a) * 1000}')
PROGRAM_PID=""
[ "$EXIT_STATUS" = 143 ] || fail "status $EXIT_STATUS after SIGTERM, not 143"
# The limit is generous for a loaded machine; the time it took is shown.
[ "$took_ms" -lt 1000 ] || fail "it took ${took_ms} ms to end after SIGTERM"
capture
cmp -s "$WORK/before.rgb" "$SHOT" || fail "the root window does not look as it did before"
root_state >"$WORK/after.state"
diff "$WORK/before.state" "$WORK/after.state" >&2 || fail "the root window is not given back as it was"
note "root window: the first pattern at scale 2, centred on black; SIGTERM ended it in ${took_ms} ms, the root window as before"
