#!/usr/bin/env bash
# --replay draws the cheque its reference names: after its first pattern the window shows
# exactly the snapshot tool's picture of that reference. The verifier calls genuine what
# the real program gives people: the picture PrintScreen saved, which names its cheque
# itself, and a screenshot of the window at its whole scale, given the reference; and
# calls a screenshot altered once one pixel of it is.
#   replay_and_verify.sh CHEQUE12 CHEQUE12_SNAPSHOT
source "$(dirname "$0")/lib.sh"
SNAPSHOT=$2
REF=2026-12-24T12:34:56.78/3
GENUINE="genuine: cheque 3 of the run seeded at 12:34:56.78 on 24-12-2026"
e2e_begin "$1"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_PICTURES_DIR=$WORK/Pictures
mkdir -p "$HOME"
start_desktop
# The replay's clock is its own: the run's wall clock is another day and time.
E2E_REAL_CLOCK=1 start_program --window --replay $REF
wait_for_window
wait_for_pattern 1
capture
save_picture replayed
"$SNAPSHOT" --ref $REF "$WORK/snapshot.png" || fail "the snapshot tool failed"
differing=$(differing_pixels replayed snapshot)
[ "$differing" = 0 ] || fail "the replay's first pattern differs from the snapshot of $REF in $differing pixels"

# PrintScreen's picture names its cheque; the verifier redraws that and finds it genuine.
press Print
saved() { grep -q '^cheque12: picture saved as ' "$WORK/program.err"; }
wait_until 5 saved || fail "no picture saved"
printed=$(sed -n 's/^cheque12: picture saved as //p' "$WORK/program.err" | head -n 1)
line=$("$SNAPSHOT" --verify "$printed")
status=$?
[ $status -eq 0 ] && [ "$line" = "$printed: $GENUINE" ] || fail "PrintScreen's picture: status $status, '$line'"

# The window's screenshot, just the picture's rectangle, at the window's own scale.
[ "$SCALE" -ge 2 ] || fail "the window shows the picture at scale $SCALE, not 2 or more"
convert -size "${ROOT_W}x${ROOT_H}" -depth 8 "rgb:$SHOT" \
    -crop "$((640 * SCALE))x$((480 * SCALE))+${PIC_X}+${PIC_Y}" +repage "png24:$WORK/window.png"
line=$("$SNAPSHOT" --verify "$WORK/window.png" --ref $REF)
status=$?
[ $status -eq 0 ] && [ "$line" = "$WORK/window.png: $GENUINE" ] || fail "the ${SCALE}x screenshot: status $status, '$line'"
# One screenshot pixel changed is one picture pixel altered, in the frame.
convert "$WORK/window.png" -fill 'rgb(255,0,255)' -draw "point $((5 * SCALE)),$((470 * SCALE))" "png24:$WORK/altered.png"
line=$("$SNAPSHOT" --verify "$WORK/altered.png" --ref $REF)
status=$?
[ $status -eq 1 ] && [ "$line" = "$WORK/altered.png: altered: 1 pixel differs, within (5,470)-(5,470), in the frame or texts" ] ||
    fail "the altered screenshot: status $status, '$line'"

escape_ends
note "--replay $REF drew the snapshot's picture; PrintScreen's and the ${SCALE}x screenshot verified genuine"
