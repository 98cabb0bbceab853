#!/usr/bin/env bash
# After a pattern, Return, a function key, a cursor key, a letter, Alt or Ctrl with a
# letter each start a new cheque: the area is cleared and a new pattern is drawn and
# beeps. Each press is one key: Alt+X and Ctrl+C bring no text character with them.
source "$(dirname "$0")/lib.sh"
start_at_first_pattern "$1"

patterns=1
for key in Return F5 Down x alt+x ctrl+c; do
    capture
    before=$(red_pixels)
    press "$key"
    # The old pattern goes at once; the new one starts from nothing.
    wait_until 5 eval 'capture; [ "$(red_pixels)" -lt '"$before"' ] || beeps_at_least '$((patterns + 1)) ||
        fail "$key did not clear the cheque area"
    patterns=$((patterns + 1))
    wait_for_pattern $patterns
    running || fail "the program ended after $key"
done
# No key is left over: the last pattern stays and no further one begins.
capture
last=$(red_pixels)
sleep 1
capture
[ "$(red_pixels)" -eq "$last" ] || fail "a key left over cleared the last pattern"
[ "$(beep_count)" -eq $patterns ] || fail "$(beep_count) beeps for $patterns patterns"
note "$patterns patterns, one beep each"
