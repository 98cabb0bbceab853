#!/usr/bin/env bash
# Under XScreenSaver itself, with cheque12 its only hack (mode one) in a private HOME:
# five times in a row, -activate shows the frame and the first pattern growing, and
# -deactivate ends the program, no process of it left behind.
#
# XScreenSaver launches no hacks as root: run as root, the test runs it as nobody.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
for tool in xscreensaver xscreensaver-command pgrep; do
    command -v "$tool" >/dev/null || missing "$tool is missing (package xscreensaver)"
done
as_nobody_when_root
start_xvfb 1280x1024
WINDOW=$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1) # the root window

mkdir "$SAVER_HOME"
cat >"$SAVER_HOME/.xscreensaver" <<SETTINGS
mode: one
selected: 0
timeout: 1:00:00
cycle: 0
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
programs: "Cheque12" $PROGRAM --root \n
SETTINGS
[ ${#as_user[@]} -gt 0 ] && chown -R nobody "$SAVER_HOME"
(cd "$SAVER_HOME" && exec env HOME="$SAVER_HOME" "${as_user[@]}" xscreensaver -no-splash -verbose) \
    >"$WORK/xscreensaver.log" 2>&1 &
OTHER_PIDS+=($!)
saver() { xscreensaver-command "$@" >>"$WORK/command.log" 2>&1; }
wait_until 20 saver -time || fail "xscreensaver did not start: $(tail -n 5 "$WORK/xscreensaver.log")"

# The hack's processes (a hack that xscreensaver-gfx did not reap is not one).
hack_processes() { processes_on_this_display "^$PROGRAM --root"; }
hack_running() { [ -n "$(hack_processes)" ]; }

# The limits are generous for a loaded machine; the times it took are shown.
milliseconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN {printf "%d", (b - a) * 1000}'; }
shown=() ended=()
for round in 1 2 3 4 5; do
    started=$EPOCHREALTIME
    saver -activate || fail "round $round: -activate failed"
    wait_until 20 eval 'capture && frame_shown' || fail "round $round: the frame never showed"
    shown+=("$(milliseconds_since "$started")")
    [ "$(hack_processes | wc -l)" = 1 ] || fail "round $round: $(hack_processes | wc -l) processes of the hack"
    early=$(red_pixels)
    wait_until 20 eval 'capture && [ "$(red_pixels)" -gt "$early" ]' || fail "round $round: the pattern did not grow"
    started=$EPOCHREALTIME
    saver -deactivate || fail "round $round: -deactivate failed"
    wait_until 10 eval '! hack_running' || fail "round $round: the hack is still running"
    ended+=("$(milliseconds_since "$started")")
done
grep -i "crash\|segmentation\|abort\|cheque12:" "$WORK/xscreensaver.log" >&2 && fail "the hack complained"
note "xscreensaver: frame shown after ${shown[*]} ms; ended ${ended[*]} ms after -deactivate"
