# Helpers for the windows tests: the Windows build of cheque12 under wine, in a private
# Xvfb, looked at and typed at as the end-to-end tests do (their lib.sh). Source it, then
# call windows_begin with the build folder and the wine prefix the fixture made.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"

# The reference of the first cheque of tests/data/first_pattern.png: its run is drawn again
# with the clock stopped there, which wine's clock needs no faking for.
FIRST_CHEQUE=2026-12-24T12:34:56.78/1

windows_begin() {
    BUILD=$1
    wine_prefix "$2"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-windows.XXXXXX")
    XVFB_PID="" WM_PID="" PROGRAM_PID="" AUDIO_PID=""
    trap windows_cleanup EXIT
    local tool
    for tool in wine Xvfb xdotool xwd convert compare identify; do
        command -v "$tool" >/dev/null && continue
        missing "$tool is missing (packages wine xvfb xdotool x11-apps imagemagick)"
    done
    [ -d "$WINEPREFIX" ] || fail "no wine prefix in $WINEPREFIX (the windows_build test makes it)"
    # Wine's session (its desktop, the screen's size) begins anew with each test's X server.
    wineserver --kill 2>/dev/null
    # The tests compare with the native program's reference pictures, as it draws them.
    convert "$(dirname "${BASH_SOURCE[0]}")/../data/first_pattern.png" "$WORK/first.png"
}

windows_cleanup() {
    local status=$?
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null && wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=""
    wineserver --kill 2>/dev/null
    (exit $status)
    e2e_cleanup # with the status still in $?, to keep the folder of a failure
}

# start_windows_program FILE [ARGUMENT...]: a Windows program of the build, on our display.
start_windows_program() {
    local program=$BUILD/$1
    shift
    wine "$program" "$@" >"$WORK/program.out" 2>"$WORK/program.err" </dev/null &
    PROGRAM_PID=$!
}

# shows_first_pattern NAME: the picture in the last capture is the first pattern, pixel for
# pixel (saved as NAME.png).
shows_first_pattern() {
    capture
    save_picture "$1"
    [ "$(differing_pixels first "$1")" = 0 ]
}

# wait_for_first_pattern NAME: the first pattern is drawn, whole, within a minute.
wait_for_first_pattern() {
    wait_until 60 shows_first_pattern "$1" ||
        fail "$1: $(differing_pixels first "$1") pixels differ from the first pattern"
}

# geometry_is W H: the window has become that size (after a capture).
geometry_is() { capture && [ "$WIN_W" -eq "$1" ] && [ "$WIN_H" -eq "$2" ]; }
