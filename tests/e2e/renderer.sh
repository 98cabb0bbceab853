#!/usr/bin/env bash
# Through SDL's renderer (--renderer, or CHEQUE12_RENDERER=1) the window shows what the
# default path does, the program's own X shared-memory images: the first pattern exactly
# as the reference picture has it, in a window and full screen, and --verbose says which
# path is in use (a path that cannot be had would fall back to another silently).
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_desktop

# The cases: CHEQUE12_RENDERER's value ("" unset), the program's arguments, and the
# path --verbose names.
while IFS='|' read -r renderer arguments path; do
    case="${renderer:+CHEQUE12_RENDERER=$renderer }$arguments"
    if [ -n "$renderer" ]; then export CHEQUE12_RENDERER=$renderer; else unset CHEQUE12_RENDERER; fi
    # shellcheck disable=SC2086 # the arguments are words
    start_program $arguments
    wait_for_window
    wait_for_pattern 1
    capture
    expect_first_pattern "$case"
    grep -q "^cheque12: presenting through $path on x11" "$WORK/program.err" ||
        fail "$case: not presented through $path: $(cat "$WORK/program.err")"
    note "$case: the reference picture, pixel for pixel, at scale $SCALE; $(grep '^cheque12: presenting' "$WORK/program.err")"
    escape_ends "$case"
done <<'CASES'
|--renderer --window --verbose|SDL's .* renderer
1|--window --verbose|SDL's .* renderer
|--renderer --verbose|SDL's .* renderer
|--window --verbose|X shared-memory images
0|--verbose|X shared-memory images
CASES
