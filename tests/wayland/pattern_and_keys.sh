#!/usr/bin/env bash
# Under Wayland the program draws the first pattern through its own shared-memory buffers
# as the reference picture shows it, pixel for pixel, beeps, and takes the keys: Return brings a new cheque and its pattern,
# Esc ends it with status 0.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_compositor
start_program --verbose
wait_for_window

wait_for_pattern 1
capture
save_picture first
reference=$(dirname "$0")/../data/first_pattern.png
differing=$(compare -metric AE "$reference" "$WORK/first.png" null: 2>&1 | cut -d' ' -f1)
[ "$differing" = 0 ] || fail "the first pattern differs from first_pattern.png in $differing pixels"
first_red=$(red_pixels)
grep -qx "cheque12: presenting through shared-memory buffers on wayland" "$WORK/program.err" ||
    fail "not shown through its own buffers: $(cat "$WORK/program.err")"
# Waiting for a key, with the beep's sound output given back, it runs only its own two
# threads, as on X: no OpenGL driver's.
threads() { ls "/proc/$PROGRAM_PID/task" | wc -l; }
wait_until 5 eval '[ "$(threads)" -eq 2 ]' || fail "$(threads) threads while waiting, not 2"

# Return: the cheque area is cleared for a new cheque, whose pattern ends with a beep.
press Return
wait_until 5 eval '[ "$(capture; red_pixels)" -lt "$first_red" ]' || fail "Return brought no new cheque"
wait_for_pattern 2
capture
[ "$(red_pixels)" -gt 300 ] || fail "only $(red_pixels) pattern pixels after Return"

press Escape
wait_for_exit 5
[ "$EXIT_STATUS" -eq 0 ] || fail "Esc: status $EXIT_STATUS, not 0"
note "the first pattern as the reference shows it; Return drew another; Esc ended it"

# Through SDL's renderer, when asked for, the same picture.
start_program --renderer --verbose
wait_for_window
wait_for_pattern 1
capture
save_picture renderer
differing=$(compare -metric AE "$reference" "$WORK/renderer.png" null: 2>&1 | cut -d' ' -f1)
[ "$differing" = 0 ] || fail "through the renderer the first pattern differs in $differing pixels"
grep -q "^cheque12: presenting through SDL's .* renderer on wayland" "$WORK/program.err" ||
    fail "not shown through the renderer: $(cat "$WORK/program.err")"
note "through SDL's renderer, the same first pattern"
