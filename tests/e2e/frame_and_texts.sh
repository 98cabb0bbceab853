#!/usr/bin/env bash
# The program starts fullscreen and shows the frame, the information texts and a cheque.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_desktop
start_program
wait_for_window

[ "$SCALE" -eq 2 ] || fail "picture at scale $SCALE on a ${ROOT_W}x${ROOT_H} screen, not 2"
[ "$WIN_W" -eq "$ROOT_W" ] && [ "$WIN_H" -eq "$ROOT_H" ] ||
    fail "window is ${WIN_W}x${WIN_H}, not fullscreen ${ROOT_W}x${ROOT_H}"
# Centred: the rows above and below the picture are black bars.
[ "$PIC_Y" -gt 0 ] && [ "$(root_rgb 640 $((PIC_Y - 1)))" = "0 0 0" ] &&
    [ "$(root_rgb 640 $((PIC_Y + 960)))" = "0 0 0" ] || fail "no black bars around the picture"
[ "$(root_rgb 640 $((PIC_Y)))" = "121 121 121" ] || fail "picture does not start at row $PIC_Y"

expect_attributes margin 0 0,0 7,7 639,479 633,240 320,472
expect_attributes band 8 8,8 23,240 616,240 632,471 320,456
expect_attributes field 0 24,24 25,25 615,455 320,54 320,454
expect_attributes highlight 15 26,26 320,26 26,40 26,184
expect_attributes shadow 8 613,26 26,52 613,52 320,52 613,40 613,400
expect_attributes "panel interior" 0 320,40

# rows_have_black Y1 Y2: black text in the panels' text columns 48-611 of those rows.
rows_have_black() {
    count_attributes 48 "$1" 611 "$2" | awk '$1 == 8 {n += $2} END {exit !(n > 50)}'
}
texts_shown() {
    capture
    rows_have_black 32 47 && rows_have_black 64 175 && rows_have_black 416 447
}
wait_until 10 texts_shown || fail "title, explanation or key help missing"
# Each line of the explanation, rows 5-11, is there.
for row in 5 6 7 8 9 10 11 27 28; do
    y=$((16 * (row - 1)))
    rows_have_black $y $((y + 15)) || fail "text row $row is empty"
done
# The cheque face in light grey inside the cheque area, nothing of it outside.
face_pixels=$(count_attributes 28 186 611 398 | awk '$1 == 9 {print $2}')
[ "${face_pixels:-0}" -gt 2000 ] || fail "cheque face missing: ${face_pixels:-0} light grey pixels"
outside=$(count_attributes 0 0 639 183 | awk '$1 == 9 || ($1 >= 1 && $1 <= 7) {n += $2} END {print n + 0}')
[ "$outside" -eq 0 ] || fail "$outside cheque or pattern pixels above the cheque area"
note "frame, texts and cheque face shown at scale $SCALE"
