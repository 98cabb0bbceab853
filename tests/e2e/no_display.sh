#!/usr/bin/env bash
# Without any display the program reports it on the terminal and, with no terminal to
# read a key from, ends at once with status 1. Its three lines are the only ones: no
# library's complaint about a display that is not there comes first, yet a Wayland
# session the environment points at is still tried.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"

mkdir -m 700 "$WORK/runtime"
# The cases: the environment besides no DISPLAY, and whether Wayland is to be tried.
while IFS='|' read -r environment wayland; do
    start=$(date +%s%N)
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER \
        $environment "$PROGRAM" >"$WORK/program.out" 2>"$WORK/program.err" </dev/null &
    PROGRAM_PID=$!
    wait_for_exit 5
    elapsed=$((($(date +%s%N) - start) / 1000000))
    case="with '${environment:-nothing}'"

    [ "$EXIT_STATUS" -eq 1 ] || fail "$case: status $EXIT_STATUS, not 1"
    [ "$elapsed" -lt 1000 ] || fail "$case: took ${elapsed} ms to give up"
    [ "$(wc -l <"$WORK/program.err")" -eq 3 ] &&
        grep -q "^cheque12: cannot open a window: ." <(sed -n 1p "$WORK/program.err") &&
        [ "$(sed -n 2p "$WORK/program.err")" = "Illegal function call" ] &&
        [ "$(sed -n 3p "$WORK/program.err")" = "Hit any key to return to system" ] ||
        fail "$case: not the program's three lines alone: $(cat "$WORK/program.err")"
    tried=no
    grep -q "wayland:" "$WORK/program.err" && tried=yes
    [ "$tried" = "$wayland" ] || fail "$case: Wayland tried: $tried, not $wayland"
    [ ! -s "$WORK/program.out" ] || fail "$case: standard output is not empty"
    note "$case: status 1 after ${elapsed} ms: $(head -n 1 "$WORK/program.err")"
done <<CASES
|no
XDG_RUNTIME_DIR=$WORK/runtime|yes
WAYLAND_DISPLAY=$WORK/runtime/wayland-0|yes
CASES

# Standard error a pipe whose reader has gone: the lines are lost, not the status.
unread_pipe 4
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$PROGRAM" >/dev/null 2>&4 </dev/null &
PROGRAM_PID=$!
exec 4>&-
wait_for_exit 5
[ "$EXIT_STATUS" -eq 1 ] || fail "with standard error unread: status $EXIT_STATUS, not 1"
note "with standard error unread: status 1"

# With a terminal on standard input it waits there for a key, and leaves the terminal's
# settings as it found them, whether the key ends it or Ctrl+C does.
command -v script >/dev/null || { note "no script(1) here: the terminal case is not run"; exit 0; }
cat >"$WORK/in-terminal.sh" <<SCRIPT
trap true INT # Ctrl+C is for the program; this shell goes on to look at the terminal
stty -g >"$WORK/stty.before"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$PROGRAM" 2>/dev/null
echo \$? >"$WORK/status"
stty -g >"$WORK/stty.after"
SCRIPT
for case in x:1 $'\003':130; do
    key=${case%:*} want=${case#*:}
    rm -f "$WORK/status"
    # The key comes 1.5 s late: by then a program that did not wait would have ended.
    { sleep 1.5; [ -e "$WORK/status" ] && touch "$WORK/did-not-wait"; printf %s "$key"; sleep 1; } |
        timeout 10 script -qec "bash $WORK/in-terminal.sh" /dev/null >/dev/null
    [ -e "$WORK/did-not-wait" ] && fail "did not wait for a key on the terminal"
    [ "$(cat "$WORK/status" 2>/dev/null)" = "$want" ] ||
        fail "key $(printf %q "$key") on the terminal: status $(cat "$WORK/status" 2>/dev/null), not $want"
    cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal settings changed"
done
note "on a terminal it waited for the key and left the terminal as it was"

# Started as a background job of a shell with job control, the terminal is not its to
# read: it ends at once with status 1, as without a terminal, rather than being stopped
# by the terminal (SIGTTOU). In the foreground, a SIGTERM at the prompt ends it at once.
cat >"$WORK/in-background.sh" <<SCRIPT
set -m
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$PROGRAM" 2>/dev/null &
wait \$!
echo \$? >"$WORK/background.status"
set +m
( sleep 0.7; kill -TERM "\$(cat "$WORK/prompt.pid")" ) &
sh -c 'echo \$\$ >"$WORK/prompt.pid"; exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$PROGRAM"' 2>/dev/null
echo \$? >"$WORK/prompt.status"
SCRIPT
{ sleep 5; } | timeout 10 script -qec "bash $WORK/in-background.sh" /dev/null >/dev/null
[ "$(cat "$WORK/background.status" 2>/dev/null)" = 1 ] ||
    fail "as a background job: status $(cat "$WORK/background.status" 2>/dev/null), not 1"
[ "$(cat "$WORK/prompt.status" 2>/dev/null)" = 143 ] ||
    fail "SIGTERM at the terminal's prompt: status $(cat "$WORK/prompt.status" 2>/dev/null), not 143"
note "as a background job it ended at once with status 1; SIGTERM at the prompt ended it"
