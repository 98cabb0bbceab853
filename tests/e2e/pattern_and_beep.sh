#!/usr/bin/env bash
# The pattern grows in the cheque area while it is drawn, ends as the reference picture
# shows it, and a beep follows it.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_desktop
start_program
wait_for_window

# Seen while still drawing (no beep yet), the pattern must have more points at the end.
capture
early_red=$(red_pixels)
early_beeps=$(beep_count)
wait_for_pattern 1
capture
red=$(red_pixels)
[ "$red" -gt 300 ] || fail "only $red pattern pixels in the cheque area"
# At the reference date and time the window shows the reference picture, pixel for pixel.
expect_first_pattern "the window"
if [ "$early_beeps" -eq 0 ]; then
    [ "$red" -gt "$early_red" ] || fail "the pattern did not grow: $early_red then $red pixels"
fi
# The pattern keeps to the columns its map can reach, 77-562, and to the cheque area.
stray=$(count_attributes 28 186 76 398 | awk '$1 >= 1 && $1 <= 7 {n += $2} END {print n + 0}')
stray=$((stray + $(count_attributes 563 186 611 398 | awk '$1 >= 1 && $1 <= 7 {n += $2} END {print n + 0}')))
[ "$stray" -eq 0 ] || fail "$stray pattern pixels outside columns 77-562"
all_red=$(count_attributes 0 0 639 479 | awk '$1 >= 1 && $1 <= 7 {n += $2} END {print n + 0}')
[ "$all_red" -eq "$red" ] || fail "$((all_red - red)) pattern pixels outside the cheque area"
shades=$(count_attributes 28 186 611 398 | awk '$1 >= 1 && $1 <= 7' | wc -l)
[ "$shades" -eq 7 ] || fail "$shades shades of red, not 7"

# The beep: one tone of about 0.2 s near 800 Hz, soft at its edges.
sleep 0.5
[ "$(beep_count)" -eq 1 ] || fail "$(beep_count) tones after one pattern"
# The first tone's samples: its length, pitch, loudness and how long it takes to swell
# to nine tenths of its height and to die away from there.
read -r samples hertz peak rise fall < <(od -An -v -td2 -w2 "$AUDIO" | awk -v rate=48000 '
    !n && ($1 > 300 || $1 < -300) { n = 1 }
    n { s[n] = $1; a = ($1 < 0 ? -$1 : $1); if (a > 300) last = n; n++; if (a > peak) peak = a }
    n && n - last > 4800 { exit }
    END {
        for (i = 2; i <= last; i++) if (s[i - 1] < 0 && s[i] >= 0) up++
        for (i = 1; i <= last && (s[i] < 0 ? -s[i] : s[i]) < 0.9 * peak; i++) {}
        for (j = last; j >= 1 && (s[j] < 0 ? -s[j] : s[j]) < 0.9 * peak; j--) {}
        printf "%d %.0f %d %.4f %.4f\n", last, up * rate / last, peak, i / rate, (last - j) / rate
    }')
seconds=$(awk -v s="$samples" 'BEGIN {printf "%.3f", s / 48000}')
awk -v t="$seconds" 'BEGIN {exit !(t > 0.15 && t < 0.25)}' || fail "beep lasts ${seconds}s"
awk -v f="$hertz" 'BEGIN {exit !(f > 760 && f < 840)}' || fail "beep at ${hertz} Hz"
[ "$peak" -gt 4000 ] && [ "$peak" -lt 16000 ] || fail "beep peak $peak is not moderate"
awk -v r="$rise" -v f="$fall" 'BEGIN {exit !(r > 0.005 && f > 0.005)}' ||
    fail "beep edges are hard: swells in ${rise}s, dies away in ${fall}s"
note "pattern of $red pixels; beep ${seconds}s at ${hertz} Hz, peak $peak, edges ${rise}s/${fall}s"
