#!/usr/bin/env bash
# Asked for Wayland (--wayland, or SDL_VIDEODRIVER=wayland) where no compositor can be used,
# the program opens its window on X as it would unasked: the first pattern exactly as the
# reference picture has it, and --verbose says why, in the program's own lines alone.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_desktop

# The cases: the environment that points at no compositor, and the program's arguments.
while IFS='|' read -r environment arguments; do
    case="$environment $arguments"
    # shellcheck disable=SC2206,SC2086 # the environment and arguments are words
    E2E_VIDEO=(-u WAYLAND_SOCKET -u XDG_RUNTIME_DIR $environment)
    # shellcheck disable=SC2086
    start_program $arguments
    wait_for_window
    wait_for_pattern 1
    capture
    expect_first_pattern "$case"
    [ "$(grep -vc "^cheque12: " "$WORK/program.err")" = 0 ] &&
        grep -q "^cheque12: .*; trying X instead$" "$WORK/program.err" &&
        grep -q "^cheque12: presenting through .* on x11$" "$WORK/program.err" ||
        fail "$case: not on X after saying why: $(cat "$WORK/program.err")"
    note "$case: on X, the reference picture; $(head -n 1 "$WORK/program.err")"
    escape_ends "$case"
done <<CASES
WAYLAND_DISPLAY=$WORK/no-such-socket|--wayland --verbose
SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=$WORK/no-such-socket|--verbose --window
SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR=$WORK WAYLAND_DISPLAY=wayland-9|--verbose
CASES
