#!/usr/bin/env bash
# The real binary's command line: --help and --version print and end with status 0; a
# mistake gets one line naming it and a line saying to try --help on standard error, and
# no usage, status 2, at once and without trying to open a window (no display is given:
# trying would say so, status 1).
set -u
PROGRAM=$1 VERSION=$2
OUT=$(mktemp) ERR=$(mktemp)
# A home of its own: a faulty program that took --install-screensaver wrongly would edit
# this one's ~/.xscreensaver, not the user's.
HOME_DIR=$(mktemp -d)
export HOME=$HOME_DIR
trap 'rm -f "$OUT" "$ERR"; rm -rf "$HOME_DIR"' EXIT
fail() { echo "FAIL: $*" >&2; echo "--- stdout" >&2; cat "$OUT" >&2; echo "--- stderr" >&2; cat "$ERR" >&2; exit 1; }

# run ARG...: the program without any display, its status in STATUS.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 5 "$PROGRAM" "$@" >"$OUT" 2>"$ERR" </dev/null
    STATUS=$?
}

run --help
[ $STATUS -eq 0 ] || fail "--help: status $STATUS"
[ ! -s "$ERR" ] || fail "--help wrote to stderr"
head -n 1 "$OUT" | grep -q '^usage: cheque12 ' || fail "--help: no usage line first"
for option in --fullscreen --window --renderer --verbose --replay --auto --mute --sound --root --window-id \
    XSCREENSAVER_WINDOW --install-screensaver --help --version; do
    grep -q -- "$option" "$OUT" || fail "--help does not mention $option"
done

run --version
[ $STATUS -eq 0 ] && [ "$(cat "$OUT")" = "cheque12 $VERSION" ] && [ ! -s "$ERR" ] ||
    fail "--version: status $STATUS, not 'cheque12 $VERSION' alone"

# What --help and --version print is checked as written: a full disk, a pipe whose
# reader has gone while SIGPIPE is ignored, or no standard output at all (>&-), is said
# in one line and the status is 1.
FIFO=$(mktemp -u)
mkfifo "$FIFO"
trap 'rm -f "$OUT" "$ERR" "$FIFO"; rm -rf "$HOME_DIR"' EXIT
for argument in --help --version; do
    for target in full pipe closed; do
        if [ $target = full ]; then
            env -u DISPLAY "$PROGRAM" $argument >/dev/full 2>"$ERR"
        elif [ $target = closed ]; then
            env -u DISPLAY "$PROGRAM" $argument >&- 2>"$ERR"
        else
            # fd 4 writes into a pipe that nobody reads any more: fd 3 was its only reader.
            (exec 3<>"$FIFO" 4>"$FIFO" 3<&-; trap '' PIPE; exec env -u DISPLAY "$PROGRAM" $argument >&4 4>&-) 2>"$ERR"
        fi
        STATUS=$?
        [ $STATUS -eq 1 ] || fail "$argument into a $target: status $STATUS, not 1"
        [ "$(wc -l <"$ERR")" -eq 1 ] && grep -q '^cheque12: cannot write to standard output: ' "$ERR" ||
            fail "$argument into a $target: not one line saying why"
    done
done

# Each mistake: its line, then the one line saying where to look, and nothing else.
TRY="Try 'cheque12 --help' for more information."
while IFS='|' read -r arguments line; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    run $arguments
    [ $STATUS -eq 2 ] || fail "$arguments: status $STATUS, not 2"
    [ ! -s "$OUT" ] || fail "$arguments: wrote to stdout"
    [ "$(head -n 1 "$ERR")" = "cheque12: $line" ] || fail "$arguments: first line is not 'cheque12: $line'"
    [ "$(tail -n +2 "$ERR")" = "$TRY" ] || fail "$arguments: not followed by '$TRY' alone"
done <<'CASES'
--fulscreen|unknown option '--fulscreen'
-x|unknown option '-x'
picture.png|unexpected argument 'picture.png'
--window extra|unexpected argument 'extra'
--help --bogus|unknown option '--bogus'
--replay|--replay needs a cheque's reference
--replay 2026-13-01T00:00:00/1|--replay 2026-13-01T00:00:00/1: the month must be 01 to 12
--auto|--auto needs a number of seconds
--auto -1|--auto -1: the seconds must be a whole number from 0 to 3600
--auto 3601|--auto 3601: the seconds must be a whole number from 0 to 3600
--window-id 0x|--window-id 0x: a window's id is a decimal number, or hex after 0x
--root --window|--root cannot be used with --window: a screensaver makes no window of its own
--root --window-id 7 --window|--window-id cannot be used with --window: a screensaver makes no window of its own
--fullscreen --window-id 5|--window-id cannot be used with --fullscreen: a screensaver makes no window of its own
--install-screensaver --window|--install-screensaver is given alone: it only adds cheque12 to ~/.xscreensaver
--auto 5 --install-screensaver|--install-screensaver is given alone: it only adds cheque12 to ~/.xscreensaver
CASES

# --help and --version only print, even beside --install-screensaver: no ~/.xscreensaver is made.
for arguments in "--help --install-screensaver" "--install-screensaver --version"; do
    # shellcheck disable=SC2086
    run $arguments
    [ $STATUS -eq 0 ] && [ ! -s "$ERR" ] && [ -s "$OUT" ] || fail "$arguments: status $STATUS, or not printed alone"
    [ ! -e "$HOME_DIR/.xscreensaver" ] || fail "$arguments: ~/.xscreensaver was written"
done

# A screensaver without a display: one line saying so, status 1.
for arguments in "--root" "--window-id 0x400001 --auto 0"; do
    # shellcheck disable=SC2086
    run $arguments
    [ $STATUS -eq 1 ] && [ "$(wc -l <"$ERR")" -eq 1 ] && grep -q '^cheque12: cannot open the X display' "$ERR" ||
        fail "$arguments without a display: status $STATUS, not one line and 1"
done
echo "--help, --version and mistakes behave"
