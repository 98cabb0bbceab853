#!/usr/bin/env bash
# On a scaled output (a HiDPI screen) the picture still takes the largest whole number of
# output pixels a picture pixel that fits, not of the compositor's units, and stays
# pixel-exact: the first pattern as the reference picture has it, each picture pixel a
# square of one colour.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"

# The cases: the output's size in pixels, its scale, and the picture's scale on it.
while read -r size scale expected; do
    case="${size} at scale $scale"
    start_compositor "$size" "$scale"
    start_program
    wait_for_window
    wait_for_pattern 1
    capture
    [ "$SCALE" -eq "$expected" ] || fail "$case: the picture at scale $SCALE, not $expected"
    expect_first_pattern "$case"
    smoothed=$(enlarged_exactly) || fail "$case: $smoothed"
    note "$case: the reference picture, pixel for pixel, each picture pixel $SCALE x $SCALE output pixels"
    kill -TERM "$PROGRAM_PID"
    wait_for_exit 5
    stop_compositor
done <<'CASES'
1280x1024 2 2
3840x2160 2 4
2560x1600 2 3
CASES
