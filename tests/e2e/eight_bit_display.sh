#!/usr/bin/env bash
# On an 8-bit X display whose visual is a colour map (PseudoColor) the program draws, in a
# window of its own and as a screensaver on the root window, through the same Xlib images
# in the same colours. With room in the colour map for the 16 colours: the first pattern
# exactly as the reference picture has it. With no cell free (another client holds them
# all): each colour the map lacks as the nearest one it holds, the same pixels in both,
# here on a server without shared memory, the images sent with XPutImage. A
# display of shades of grey alone (StaticGray, GrayScale) cannot show colour: the program
# says "Monitor not suitable for this program" and ends with status 0, as on a monochrome
# monitor.
#   eight_bit_display.sh PROGRAM FILL_COLOUR_MAP
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
FILL_COLOUR_MAP=$2
REFERENCE=$(dirname "$0")/../data/first_pattern.png

# pixels_off NAME PICTURE: how many pixels of the saved NAME.png differ from PICTURE.
pixels_off() {
    compare -metric AE "$2" "$WORK/$1.png" null: 2>&1 | cut -d' ' -f1
}

# in_window NAME PICTURE IMAGES ARGUMENT...: the program in a window of its own shows
# PICTURE once its first pattern is done, presented through IMAGES ("X shared-memory
# images", "Xlib images"); Esc ends it.
in_window() {
    local name=$1 picture=$2 images=$3
    shift 3
    start_program --verbose "$@"
    wait_for_window
    wait_for_pattern 1
    capture
    shows_reference "$name" "$picture" ||
        fail "$name: the window's picture differs from $(basename "$picture") in $(pixels_off "$name" "$picture") pixels"
    grep -qx "cheque12: presenting through $images on an 8-bit PseudoColor display" "$WORK/program.err" ||
        fail "$name: not presented through $images: $(cat "$WORK/program.err")"
    escape_ends "$name"
}

# on_root NAME PICTURE: the program as a screensaver on the root window comes to show
# PICTURE; SIGTERM ends it.
on_root() {
    local name=$1 picture=$2
    WINDOW=$(xwininfo -root | awk '/Window id:/ {print $4}')
    start_program --root --auto 3600
    wait_until 40 eval 'capture && shows_reference "$name" "$picture"' ||
        fail "$name: the root window never showed $(basename "$picture"): $(pixels_off "$name" "$picture") pixels differ"
    kill -TERM "$PROGRAM_PID"
    wait_for_exit 5
    [ "$EXIT_STATUS" = 143 ] || fail "$name: status $EXIT_STATUS after SIGTERM, not 143"
}

start_desktop 1280x1024 8
xdpyinfo 2>/dev/null | grep -A3 'default visual id' | grep -q 'class: *PseudoColor' ||
    fail "Xvfb's 8-bit screen is not PseudoColor"
# SDL's renderer cannot draw there: asked for, it is passed over.
in_window window "$REFERENCE" "X shared-memory images"
in_window renderer "$REFERENCE" "X shared-memory images" --renderer
on_root screensaver "$REFERENCE"
note "8-bit PseudoColor: the reference picture, pixel for pixel, in a window (--renderer too) and on the root window"
kill "$WM_PID" "$XVFB_PID" 2>/dev/null
wait "$WM_PID" "$XVFB_PID" 2>/dev/null
WM_PID="" XVFB_PID=""

# A full colour map, on a bare server whose map holds only what it has itself and greys.
start_xvfb 1280x1024 8 -extension MIT-SHM
"$FILL_COLOUR_MAP" >"$WORK/map.txt" 2>"$WORK/fill.err" &
OTHER_PIDS+=($!)
wait_until 10 eval '[ "$(wc -l <"$WORK/map.txt")" = 256 ]' || fail "the colour map was not filled: $(cat "$WORK/fill.err")"
# The picture each colour of the reference as the nearest the map holds, by the sum of
# the squared differences of the 8-bit levels.
replacements=() lacking=0
while read -r red green blue; do
    read -r distance nearest < <(awk -v r="$red" -v g="$green" -v b="$blue" '
        { d = ($2 - r) ^ 2 + ($3 - g) ^ 2 + ($4 - b) ^ 2 }
        NR == 1 || d < best { best = d; colour = "rgb(" $2 "," $3 "," $4 ")" }
        END { print best, colour }' "$WORK/map.txt")
    [ "$distance" -gt 0 ] && lacking=$((lacking + 1))
    replacements+=(-fill "$nearest" -opaque "rgb($red,$green,$blue)")
done < <(convert "$REFERENCE" -unique-colors -depth 8 txt:- |
    sed -nE 's/^[^(]*\( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3/p')
[ "$lacking" -gt 0 ] || fail "the full colour map holds every colour of the picture: nothing falls back"
convert "$REFERENCE" "${replacements[@]}" "$WORK/nearest.png"
in_window full-window "$WORK/nearest.png" "Xlib images"
on_root full-screensaver "$WORK/nearest.png"
note "8-bit PseudoColor, no cell free, no shared memory: $lacking colours as the nearest the map holds, the same pixels in a window and on the root window"
kill "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=""

# The grey displays, Xvfb's visual classes 0 and 1.
for grey in 0:StaticGray 1:GrayScale; do
    start_xvfb 1280x1024 8 -cc "${grey%:*}"
    start_program
    wait_for_exit 10
    [ "$EXIT_STATUS" -eq 0 ] || fail "${grey#*:}: status $EXIT_STATUS, not 0"
    grep -qx "Monitor not suitable for this program" "$WORK/program.out" "$WORK/program.err" ||
        fail "${grey#*:}: no 'Monitor not suitable for this program': $(cat "$WORK/program.out" "$WORK/program.err")"
    [ -z "$(xdotool search --name '^cheque12$' 2>/dev/null)" ] || fail "${grey#*:}: a window was opened"
    note "8-bit ${grey#*:}: Monitor not suitable for this program, status 0"
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
done
