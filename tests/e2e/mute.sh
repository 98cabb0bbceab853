#!/usr/bin/env bash
# --mute, and a screensaver unless told otherwise, open no sound output at all: SDL's disk
# audio driver, which writes its file as soon as the output is opened, writes none. The
# same run without --mute writes it, so the check can fail.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_desktop
ROOT_WINDOW=$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1)

# run_to_second_cheque NAME ARGUMENT...: the program with its sound into $WORK/NAME.raw,
# from its start until the first pattern has been shown and the second cheque has begun.
run_to_second_cheque() {
    local name=$1
    shift
    E2E_AUDIO_FILE=$WORK/$name.raw start_program --auto 1 "$@"
    if [ "${1:-}" = --root ]; then WINDOW=$ROOT_WINDOW; else wait_for_window; fi
    wait_until 40 eval 'capture && shows_reference first' || fail "$*: the first pattern never showed"
    wait_until 20 eval 'capture && ! shows_reference later' || fail "$*: no second cheque"
    kill "$PROGRAM_PID"
    wait_for_exit 5
}

run_to_second_cheque sound
[ -s "$WORK/sound.raw" ] || fail "without --mute no sound was written: the check cannot see the sound"
run_to_second_cheque mute --mute
[ -e "$WORK/mute.raw" ] && fail "--mute opened the sound output"
run_to_second_cheque screensaver --root
[ -e "$WORK/screensaver.raw" ] && fail "the screensaver opened the sound output"
note "--mute and the screensaver opened no sound output; the program without --mute did"
