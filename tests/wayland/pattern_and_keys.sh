#!/usr/bin/env bash
# Under Wayland the program's own device draws the first pattern through its shared-memory
# buffers as the reference picture shows it, pixel for pixel, the compositor enlarging it,
# beeps, and takes the keys: PrintScreen saves the picture and is no key, Return and a
# two-byte key (F1) each bring a new cheque and its pattern, Esc ends it with status 0.
# No OpenGL, EGL or LLVM library is loaded, and it runs its own two threads alone.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_PICTURES_DIR=$WORK/Pictures
mkdir -p "$HOME"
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
# Each picture pixel is a square of output pixels of one colour.
[ "$SCALE" -ge 2 ] || fail "the picture is shown at scale $SCALE: nothing enlarged to check"
smoothed=$(enlarged_exactly) || fail "$smoothed"
grep -qx "cheque12: presenting through shared-memory buffers on wayland" "$WORK/program.err" ||
    fail "not shown through its own buffers: $(cat "$WORK/program.err")"
# Waiting for a key, with the beep's sound output given back, it runs only its own two
# threads, as on X, and has no graphics library mapped: no OpenGL driver's.
threads() { ls "/proc/$PROGRAM_PID/task" | wc -l; }
wait_until 5 eval '[ "$(threads)" -eq 2 ]' || fail "$(threads) threads while waiting, not 2"
graphics=$(awk '{print $6}' "/proc/$PROGRAM_PID/maps" | grep -E '/lib(EGL|GL|GLX|GLES|OpenGL|LLVM|gallium|vulkan)[^/]*$|_dri\.so|/dri/' | sort -u)
[ -z "$graphics" ] || fail "graphics libraries mapped: $graphics"

# PrintScreen: the picture saved as drawn, and no key to the program.
press Print
wait_until 5 eval '[ -n "$(ls "$WORK/Pictures" 2>/dev/null)" ]' || fail "PrintScreen saved no picture"
saved=$(ls "$WORK/Pictures"/cheque12-*.png)
[ "$(compare -metric AE "$reference" "$saved" null: 2>&1 | cut -d' ' -f1)" = 0 ] ||
    fail "PrintScreen's picture is not the first pattern"

# Return: the cheque area is cleared for a new cheque, whose pattern ends with a beep.
press Return
wait_until 5 eval '[ "$(capture; red_pixels)" -lt "$first_red" ]' || fail "Return brought no new cheque"
wait_for_pattern 2
capture
[ "$(red_pixels)" -gt 300 ] || fail "only $(red_pixels) pattern pixels after Return"

# F1, a key of two bytes, is any other key: a new cheque.
second_red=$(red_pixels)
press F1
wait_until 5 eval '[ "$(capture; red_pixels)" -lt "$second_red" ]' || fail "F1 brought no new cheque"
wait_for_pattern 3

press Escape
wait_for_exit 5
[ "$EXIT_STATUS" -eq 0 ] || fail "Esc: status $EXIT_STATUS, not 0"
note "the first pattern as the reference shows it, no graphics library, 2 threads; PrintScreen saved it; Return and F1 drew others; Esc ended it"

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
