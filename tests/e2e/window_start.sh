#!/usr/bin/env bash
# --window starts in a window at the largest whole scale the desktop has room for, the
# pointer visible over it; Alt+Enter then goes full screen, and --fullscreen, the default
# made explicit, starts there.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
start_desktop
start_program --window
wait_for_window
[ "$WIN_W" -eq 1280 ] && [ "$WIN_H" -eq 960 ] || fail "--window gave ${WIN_W}x${WIN_H}, not 1280x960"
[ "$SCALE" -eq 2 ] || fail "picture at scale $SCALE in the window"
wait_for_pattern 1
xdotool mousemove --window "$WINDOW" 50 50
press alt+Return
fullscreen() { capture && [ "$WIN_W" -eq "$ROOT_W" ] && [ "$WIN_H" -eq "$ROOT_H" ]; }
wait_until 5 fullscreen || fail "Alt+Enter from --window gave ${WIN_W}x${WIN_H}"
escape_ends

start_program --fullscreen
wait_for_window
fullscreen || fail "--fullscreen gave ${WIN_W}x${WIN_H}, not ${ROOT_W}x${ROOT_H}"
press Escape
wait_for_exit 5
note "--window: a 1280x960 window; --fullscreen: the whole ${ROOT_W}x${ROOT_H} screen"
