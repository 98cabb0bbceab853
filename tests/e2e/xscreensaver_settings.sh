#!/usr/bin/env bash
# XScreenSaver's own settings program lists cheque12 and previews it: after
# `cheque12 --install-screensaver` in a fresh home (a second run changes nothing),
# xscreensaver-settings, with cheque12 chosen, runs its preview through its own command
# line (the list's "cheque12 --root" with --window-id added), and the pattern grows in
# the preview's window; closing the settings ends the preview.
#
# XScreenSaver's programs refuse to run as root: run as root, the test runs them as nobody.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
for tool in xscreensaver-settings pgrep setpriv; do
    command -v "$tool" >/dev/null || missing "$tool is missing (package xscreensaver)"
done
as_nobody_when_root
# The settings run the hack by its name, as an installed one: found on PATH.
BIN=$(dirname "$SAVER_HOME")/bin
mkdir -p "$SAVER_HOME" "$BIN"
ln -s "$PROGRAM" "$BIN/cheque12"
[ ${#as_user[@]} -gt 0 ] && chown -R nobody "$SAVER_HOME"
as_the_user() { env HOME="$SAVER_HOME" PATH="$BIN:$PATH" "${as_user[@]}" "$@"; }

# Added once: the second run says so and leaves the file as it was.
said=$(as_the_user "$PROGRAM" --install-screensaver) || fail "--install-screensaver failed: $said"
[ "$said" = "cheque12: added to XScreenSaver's list in $SAVER_HOME/.xscreensaver: choose Cheque12 in xscreensaver-settings" ] ||
    fail "--install-screensaver said: $said"
cp "$SAVER_HOME/.xscreensaver" "$WORK/once"
said=$(as_the_user "$PROGRAM" --install-screensaver) || fail "--install-screensaver failed the second time: $said"
[ "$said" = "cheque12: XScreenSaver lists it already, in $SAVER_HOME/.xscreensaver" ] ||
    fail "--install-screensaver the second time said: $said"
cmp -s "$WORK/once" "$SAVER_HOME/.xscreensaver" || fail "the second --install-screensaver changed the file"
[ "$(ls -A "$SAVER_HOME")" = .xscreensaver ] || fail "files other than .xscreensaver: $(ls -A "$SAVER_HOME")"

# cheque12 chosen, as a click on it in the list would: the first of the list, the
# user's hacks coming before XScreenSaver's own.
printf 'mode: one\nselected: 0\n' >>"$SAVER_HOME/.xscreensaver"
start_xvfb 1280x1024
(cd "$SAVER_HOME" && exec env DISPLAY="$DISPLAY" HOME="$SAVER_HOME" PATH="$BIN:$PATH" "${as_user[@]}" \
    xscreensaver-settings) >"$WORK/settings.log" 2>&1 &
SETTINGS_PID=$!
OTHER_PIDS+=($SETTINGS_PID)

# The preview: a cheque12 on this display, given the settings' window.
preview_pid() { processes_on_this_display "cheque12 --root --window-id "; }
wait_until 30 eval '[ -n "$(preview_pid)" ]' ||
    fail "xscreensaver-settings ran no preview of cheque12: $(tail -n 5 "$WORK/settings.log")"
PREVIEW=$(tr '\0' ' ' <"/proc/$(preview_pid)/cmdline" | sed -n 's/.*--window-id \([0-9a-fA-Fx]*\).*/\1/p')
[ -n "$PREVIEW" ] || fail "the preview's command line names no window: $(tr '\0' ' ' <"/proc/$(preview_pid)/cmdline")"

# red_in_preview: how many of the preview window's pixels are the pattern's reds.
red_in_preview() {
    xwd -id "$PREVIEW" -silent | convert xwd:- -format %c histogram:info:- |
        sed -E 's/^ *([0-9]+): \( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3 \4/' |
        awk '$3 == 0 && $4 == 0 && $2 >= 121 {n += $1} END {print n + 0}'
}
ground_in_preview() {
    xwd -id "$PREVIEW" -silent | convert xwd:- -format %c histogram:info:- |
        grep -c '( *121, *121, *121' || true
}
wait_until 30 eval '[ "$(ground_in_preview)" -gt 0 ]' || fail "the preview never showed the cheque's ground"
wait_until 30 eval '[ "$(red_in_preview)" -gt 0 ]' || fail "no pattern in the preview"
early=$(red_in_preview)
wait_until 30 eval '[ "$(red_in_preview)" -gt "$early" ]' || fail "the pattern did not grow in the preview"
grown=$(red_in_preview)

kill -TERM "$SETTINGS_PID"
wait "$SETTINGS_PID" 2>/dev/null
wait_until 10 eval '[ -z "$(preview_pid)" ]' || fail "the preview went on after the settings ended"
grep -i "cheque12:" "$WORK/settings.log" >&2 && fail "the preview complained"
note "xscreensaver-settings previewed cheque12 in window $PREVIEW: $early, then $grown red pixels"
