#!/usr/bin/env bash
# cheque12.exe under wine: --version, --help and a wrong option answer as on Linux; its
# window shows the first pattern pixel for pixel at the largest whole scale, full screen
# and back with Alt+Enter; PrintScreen saves that picture as a PNG naming the cheque,
# which the native snapshot tool verifies; Return brings a new cheque, and Esc ends with 0;
# --auto goes on without a key; the Linux desktop's own options are neither in the usage
# nor known.
#   program.sh BUILD_DIR WINE_PREFIX NATIVE_SNAPSHOT
source "$(dirname "$0")/lib.sh"
windows_begin "$1" "$2"
NATIVE_SNAPSHOT=$3
export E2E_BARE_X=1 # wine keeps a window's frame itself
start_desktop 1600x1200
# The command line, before any window (wine itself wants the display from its start).
version=$(wine "$BUILD/cheque12.exe" --version 2>/dev/null | tr -d '\r')
[ "$version" = "cheque12 1.0.0" ] || fail "--version printed: $version"
wine "$BUILD/cheque12.exe" --help 2>/dev/null | tr -d '\r' >"$WORK/usage.txt"
grep -q -- '--replay REF' "$WORK/usage.txt" || fail "--help lacks --replay"
for foreign in --renderer --root --window-id --install-screensaver XSCREENSAVER_WINDOW SDL 'X window'; do
    ! grep -q -- "$foreign" "$WORK/usage.txt" || fail "--help names $foreign: $(grep -- "$foreign" "$WORK/usage.txt")"
done
# A wrong option, and each of the Linux desktop's: one line naming it and where to look.
try="Try 'cheque12 --help' for more information."
for option in --no-such-option --renderer --root "--window-id 0x400001" --install-screensaver; do
    # shellcheck disable=SC2086 # the option's value is split on purpose
    wine "$BUILD/cheque12.exe" $option >/dev/null 2>"$WORK/foreign.err"
    status=$?
    said=$(tr -d '\r' <"$WORK/foreign.err" | grep -v -e '^[0-9a-f]*:fixme:' -e '^[0-9a-f]*:err:')
    [ "$status" -eq 2 ] && [ "$said" = "cheque12: unknown option '${option%% *}'"$'\n'"$try" ] ||
        fail "$option gave status $status: $said"
done
start_windows_program cheque12.exe --window --replay "$FIRST_CHEQUE"
wait_for_window
wait_for_first_pattern window
# 1600 x 1200 less the window's frame has room for scale 2, full screen too.
[ "$SCALE" -eq 2 ] || fail "the window shows the picture at scale $SCALE, not 2"

xdotool mousemove --window "$WINDOW" 50 50
press alt+Return
wait_until 10 geometry_is "$ROOT_W" "$ROOT_H" || fail "Alt+Enter gave ${WIN_W}x${WIN_H}, not full screen"
wait_for_first_pattern full-screen
[ "$SCALE" -eq 2 ] || fail "full screen at scale $SCALE, not 2"
[ "$(root_rgb 5 5)" = "0 0 0" ] || fail "full screen: the border is not black"
press alt+Return
wait_until 10 eval 'capture && [ "$WIN_W" -lt "$ROOT_W" ]' || fail "Alt+Enter did not give the window back"
wait_for_first_pattern window-again

press Print
wait_until 10 grep -q "picture saved as" "$WORK/program.err" || fail "PrintScreen saved nothing"
saved=$(sed -n 's/^cheque12: picture saved as //p' "$WORK/program.err" | tr -d '\r')
case "$saved" in
*\\Pictures\\cheque12-2*.png) ;;
*) fail "the picture went to $saved, not the Pictures folder" ;;
esac
file=$(winepath --unix "$saved" 2>/dev/null)
[ -s "$file" ] || fail "no file at $file"
cp "$file" "$WORK/saved.png"
[ "$(differing_pixels first saved)" = 0 ] || fail "the saved picture differs from the first pattern"
[ "$(identify -format '%[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' "$file")" = "4 3" ] ||
    fail "the saved picture is not 4-bit with a palette"
[ "$(identify -format '%[cheque12]|%[Software]' "$file")" = "$FIRST_CHEQUE|cheque12 1.0.0" ] ||
    fail "the saved picture's texts: $(identify -format '%[cheque12]|%[Software]' "$file")"
# The native snapshot tool finds it genuine: it reads it, and redraws the cheque it names.
"$NATIVE_SNAPSHOT" --verify "$file" >"$WORK/verify.out" 2>&1 ||
    fail "the saved picture does not verify: $(cat "$WORK/verify.out")"
rm -f "$file"

# No key so far was the program's: Return now brings the second cheque.
running || fail "the program ended"
press Return
wait_until 10 eval '! shows_first_pattern second' || fail "Return brought no new cheque"
press Escape # waits for the pattern to end, as every key does
wait_for_exit 60
[ "$EXIT_STATUS" -eq 0 ] || fail "Esc ended with status $EXIT_STATUS"
note "window, full screen, PrintScreen, Return and Esc: all as on Linux"

# The exhibition mode: the next cheque comes by itself, without a key.
start_windows_program cheque12.exe --window --replay "$FIRST_CHEQUE" --auto 1 --mute
wait_for_window
wait_for_first_pattern exhibition
wait_until 20 eval '! shows_first_pattern exhibition-next' || fail "--auto 1 brought no new cheque"
press Escape
wait_for_exit 60
[ "$EXIT_STATUS" -eq 0 ] || fail "Esc ended the exhibition with status $EXIT_STATUS"
note "--auto goes on by itself, the Linux desktop's options are unknown"
