#!/usr/bin/env bash
# Waiting for a key after a pattern and on the contact screen costs under 1% of a core.
source "$(dirname "$0")/lib.sh"
E2E_REAL_CLOCK=1 # libfaketime would make the program's every clock call dear
start_at_first_pattern "$1"

# idle_percent: the share of one core the program uses over 3 s, in hundredths of a per cent.
idle_percent() {
    local before after
    sleep 0.5 # let the last frame and the beep settle
    before=$(cpu_microseconds)
    sleep 3
    after=$(cpu_microseconds)
    echo $(((after - before) / 300))
}
waiting=$(idle_percent)
press space
contact=$(idle_percent)
printf -v report "waiting %d.%02d%%, contact screen %d.%02d%% of a core" \
    $((waiting / 100)) $((waiting % 100)) $((contact / 100)) $((contact % 100))
[ "$waiting" -lt 100 ] && [ "$contact" -lt 100 ] || fail "$report"
note "$report"
