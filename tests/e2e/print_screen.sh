#!/usr/bin/env bash
# PrintScreen saves the picture exactly, as a 640 x 480 PNG with the program's 16 colours,
# into the pictures folder under the date and time, a new file each time, and says where
# on stderr; it is no key to the program. The folder is the one named, spaces and
# wildcards as they are, and asking for it runs nothing: an xdg-user-dir that hangs
# first on PATH is never run. A folder that cannot be written gets one line and the
# program goes on.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_PICTURES_DIR="$WORK/Pictures/two  spaces a*"
mkdir -p "$HOME" "$WORK/Pictures/two" "$WORK/slow-bin"
printf '#!/bin/sh\ntouch "%s/xdg-user-dir-ran"\nsleep 20\necho "%s/Pictures/two"\n' "$WORK" "$WORK" \
    >"$WORK/slow-bin/xdg-user-dir"
chmod +x "$WORK/slow-bin/xdg-user-dir"
export PATH=$WORK/slow-bin:$PATH
start_desktop

saved_lines() { grep -c '^cheque12: picture saved as ' "$WORK/program.err"; }
saved_at_least() { [ "$(saved_lines)" -ge "$1" ]; }
saved_file() { grep '^cheque12: picture saved as ' "$WORK/program.err" | sed -n "${1}s/^cheque12: picture saved as //p"; }
# png_byte FILE OFFSET: one byte of a PNG's header, as a number.
png_byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }

start_program
wait_for_window
press Print # while the pattern is being drawn
wait_until 5 saved_at_least 1 || fail "no picture saved while drawing"
wait_for_pattern 1
capture
save_picture finished
sleep 1.5
capture
save_picture later
# Had PrintScreen been taken as a key, a new cheque would have replaced the pattern.
[ "$(differing_pixels finished later)" = 0 ] && [ "$(beep_count)" -eq 1 ] ||
    fail "PrintScreen reached the program: the finished pattern did not stay"

press Print
wait_until 5 saved_at_least 2 || fail "no picture saved after the pattern"
first=$(saved_file 1) second=$(saved_file 2)
[ "$first" != "$second" ] || fail "both pictures saved as $first"
for file in "$first" "$second"; do
    [ "$(dirname "$file")" = "$XDG_PICTURES_DIR" ] || fail "$file is not in $XDG_PICTURES_DIR"
    [[ "$(basename "$file")" =~ ^cheque12-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}(-[0-9]+)?\.png$ ]] ||
        fail "$file is not named with the date and time"
    [ -s "$file" ] || fail "$file is missing"
    # IHDR: 640 x 480, 4 bits per pixel, palette colour; then a PLTE of 16 colours.
    [ "$(png_byte "$file" 18)$(png_byte "$file" 19)" = 2128 ] &&
        [ "$(png_byte "$file" 22)$(png_byte "$file" 23)" = 1224 ] &&
        [ "$(png_byte "$file" 24)" = 4 ] && [ "$(png_byte "$file" 25)" = 3 ] &&
        [ "$(png_byte "$file" 36)" = 48 ] || fail "$file is not a 640 x 480 16-colour indexed PNG"
done
[ ! -e "$WORK/xdg-user-dir-ran" ] || fail "xdg-user-dir was run"
made=$(cd "$WORK/Pictures" && find . -mindepth 1 -type d | sort | tr '\n' ' ')
[ "$made" = "./two ./two  spaces a* " ] ||
    fail "folders other than the one named were made: $made"
# The second is the finished picture on the screen, pixel for pixel.
differing=$(compare -metric AE "$second" "$WORK/finished.png" null: 2>&1 | cut -d' ' -f1)
[ "$differing" = 0 ] || fail "the saved picture differs from the screen in $differing pixels"
running || fail "the program ended"
escape_ends
# (SDL's disk audio driver has its own lines; the program's begin with its name.)
[ "$(grep '^cheque12:' "$WORK/program.err" | grep -vc '^cheque12: picture saved as ')" -eq 0 ] ||
    fail "other lines on stderr: $(grep '^cheque12:' "$WORK/program.err")"

# A pictures folder that is a file: one line, nothing written, and the program goes on.
export XDG_PICTURES_DIR=$WORK/not-a-folder
echo "someone's file" >"$XDG_PICTURES_DIR"
start_program
wait_for_window
wait_for_pattern 1
press Print
cannot_save() { grep -q '^cheque12: cannot save the picture' "$WORK/program.err"; }
wait_until 5 cannot_save || fail "no line saying the picture could not be saved"
[ "$(grep -c '^cheque12:' "$WORK/program.err")" -eq 1 ] || fail "more than one line: $(cat "$WORK/program.err")"
grep -q "$XDG_PICTURES_DIR" "$WORK/program.err" || fail "the line does not name the folder"
[ "$(cat "$XDG_PICTURES_DIR")" = "someone's file" ] || fail "the file in the way was changed"
sleep 0.5
running || fail "the program ended after a failed save"
escape_ends "after a failed save"
# Standard error a pipe nobody reads: the line is lost, the picture saved all the same,
# and the program goes on.
export XDG_PICTURES_DIR=$WORK/unread-pictures
unread_pipe 4
E2E_STDERR_FD=4 start_program
exec 4>&-
wait_for_window
press Print
has_picture() { compgen -G "$XDG_PICTURES_DIR/cheque12-*.png" >/dev/null; }
wait_until 5 has_picture || fail "with standard error unread: no picture saved"
sleep 0.5
running || { wait "$PROGRAM_PID"; fail "with standard error unread, PrintScreen ended the program with status $?"; }
escape_ends "with standard error unread"

# HOME unset, no pictures folder named, started in a folder of its own: the picture goes
# into the passwd entry's home, and the line names it by its absolute path.
passwd_home=$(getent passwd "$(id -u)" | cut -d: -f6)
mkdir "$WORK/started-here"
unset HOME XDG_PICTURES_DIR XDG_CONFIG_HOME
cd "$WORK/started-here" || fail "cannot go into $WORK/started-here"
start_program
cd - >/dev/null || fail "cannot come back"
wait_for_window
press Print
said() { grep -q '^cheque12: \(picture saved as\|cannot save the picture\) ' "$WORK/program.err"; }
wait_until 5 said || fail "without HOME: no line about the picture"
line=$(grep '^cheque12: \(picture saved as\|cannot save the picture\) ' "$WORK/program.err")
where=$(echo "$line" | sed 's/^cheque12: picture saved as //; s/^cheque12: cannot save the picture \(in\|as\) \([^:]*\).*/\2/')
saved=$(echo "$line" | sed -n 's/^cheque12: picture saved as //p')
[ -n "$saved" ] && rm -f "$saved" # the test's picture goes, from a home that is not the test's
[ -z "$(ls "$WORK/started-here")" ] || fail "without HOME, the picture went into the current folder"
case $where in
"$passwd_home"/*) ;;
*) fail "without HOME, not in the passwd entry's home $passwd_home, or not an absolute path: $line" ;;
esac
escape_ends "without HOME"

note "PrintScreen saved $(basename "$first") and $(basename "$second"); a file in the way got: $(grep '^cheque12:' "$WORK/program.err")"
