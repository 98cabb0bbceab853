# Helpers for the end-to-end tests under Wayland: the program in its own headless sway
# (wlroots' headless backend, with a seat, no graphics card, pixman drawing), keys typed
# with wtype (a virtual keyboard) and the screen read with grim. Everything else is the X
# tests' own (tests/e2e/lib.sh): the fixed clock, the beeps, the palette and the pixel
# checks. Source it, then call e2e_begin with the program's path.
#
# sway will not run as root. Run as root (as on CI), the tests run it as the system user
# cheque12-wayland, which they create once if it is missing (no home, no login shell);
# the program and the tools stay root's and reach sway's socket through its runtime
# folder. Run as anyone else, that user runs sway too.

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

E2E_DISPLAY_TOOLS="sway wtype grim setpriv"
E2E_DISPLAY_PACKAGES="sway wtype grim"
E2E_VIDEO=(-u DISPLAY SDL_VIDEODRIVER=wayland)
COMPOSITOR_USER=cheque12-wayland
COMPOSITOR_PID="" RUNTIME=""

# As root, sway runs as its own user.
AS_COMPOSITOR_USER=()
[ "$(id -u)" -eq 0 ] &&
    AS_COMPOSITOR_USER=(setpriv --reuid="$COMPOSITOR_USER" --regid="$COMPOSITOR_USER" --init-groups --)

# ensure_compositor_user: as root, the system user for sway, made once. Tests running
# side by side may both find it missing: a lock lets one make it and the other see it.
ensure_compositor_user() {
    [ "$(id -u)" -eq 0 ] || return 0
    getent passwd "$COMPOSITOR_USER" >/dev/null ||
    (
        flock 9
        getent passwd "$COMPOSITOR_USER" >/dev/null ||
            useradd --system --user-group --no-create-home --home-dir /nonexistent \
                --shell /usr/sbin/nologin "$COMPOSITOR_USER"
    ) 9>/run/lock/cheque12-wayland-user.lock || fail "could not make the user $COMPOSITOR_USER"
    # A system whose root folder others may not enter (a chroot made in a private folder)
    # lets no user but root run anything.
    "${AS_COMPOSITOR_USER[@]}" true 2>/dev/null || missing "the user $COMPOSITOR_USER cannot run programs here"
}

# start_compositor [WIDTHxHEIGHT [SCALE]]: a private headless sway with one output of that
# size in pixels, and that scale (1 unless given);
# WAYLAND_DISPLAY and XDG_RUNTIME_DIR name it for the program and the tools. Its runtime
# folder, which holds its socket and its configuration, is a short one in /tmp, which
# every user can reach (a socket's path has at most 107 bytes), not in $WORK.
start_compositor() {
    local size=${1:-1280x1024} scale=${2:-1}
    ensure_compositor_user
    RUNTIME=$(mktemp -d /tmp/cheque12-wayland.XXXXXX)
    [ "$(id -u)" -eq 0 ] && chown "$COMPOSITOR_USER:" "$RUNTIME"
    printf 'output HEADLESS-1 resolution %s scale %s\n' "$size" "$scale" >"$RUNTIME/sway.config"
    # In a session of its own: sway forks, and its whole process group is stopped at the end.
    setsid "${AS_COMPOSITOR_USER[@]}" env -i PATH="$PATH" HOME="$RUNTIME" XDG_RUNTIME_DIR="$RUNTIME" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$RUNTIME/sway.config" >"$WORK/sway.log" 2>&1 &
    COMPOSITOR_PID=$!
    wait_until 10 compositor_socket >/dev/null || fail "sway did not start: $(tail -n 3 "$WORK/sway.log")"
    export XDG_RUNTIME_DIR=$RUNTIME
    WAYLAND_DISPLAY=$(compositor_socket)
    export WAYLAND_DISPLAY
    ROOT_W=${size%x*} ROOT_H=${size#*x}
    # Its output is up once a screenshot can be taken.
    wait_until 10 grim -t ppm /dev/null 2>/dev/null || fail "sway's output never came up"
}

# compositor_socket: the name of sway's socket in its runtime folder, once it is there.
compositor_socket() {
    local socket
    for socket in "$RUNTIME"/wayland-*; do
        [ -S "$socket" ] && { basename "$socket"; return 0; }
    done
    return 1
}

stop_compositor() {
    if [ -n "$COMPOSITOR_PID" ]; then
        kill -TERM -- "-$COMPOSITOR_PID" 2>/dev/null
        wait "$COMPOSITOR_PID" 2>/dev/null
        wait_until 5 eval '! kill -0 -- "-$COMPOSITOR_PID" 2>/dev/null' ||
            kill -KILL -- "-$COMPOSITOR_PID" 2>/dev/null
        COMPOSITOR_PID=""
    fi
    [ -n "$RUNTIME" ] && rm -rf "$RUNTIME"
    RUNTIME=""
}
e2e_stop_display() { stop_compositor; }

# The program starts full screen: its window is the whole output.
wait_for_window() {
    wait_until 20 frame_shown || fail "the frame never showed"
}

# capture: the whole output as raw RGB in $SHOT, and where the picture lies on it.
capture() {
    SHOT=$WORK/shot.rgb
    grim -t ppm - | convert ppm:- -depth 8 "rgb:$SHOT" || fail "screen capture failed"
    WIN_X=0 WIN_Y=0 WIN_W=$ROOT_W WIN_H=$ROOT_H
    place_picture
}

# enlarged_exactly: in the last capture, each picture pixel is a square of output pixels
# of one colour (the compositor enlarged the program's buffers without smoothing); says
# how many output pixels differ from their square's otherwise.
enlarged_exactly() {
    local side="$((640 * SCALE))x$((480 * SCALE))" smoothed
    convert -size "${ROOT_W}x${ROOT_H}" -depth 8 "rgb:$SHOT" -crop "$side+${PIC_X}+${PIC_Y}" +repage "$WORK/enlarged.png"
    convert "$WORK/enlarged.png" -sample 640x480! -sample "$side!" "$WORK/squares.png"
    smoothed=$(compare -metric AE "$WORK/enlarged.png" "$WORK/squares.png" null: 2>&1 | cut -d' ' -f1)
    [ "$smoothed" = 0 ] && return 0
    echo "$smoothed output pixels differ from their picture pixel's square"
    return 1
}

# press KEY...: each key typed on a virtual keyboard. wtype makes a new one for each run,
# with a keymap of its own. Typed at once, SDL 2.26's Wayland keyboard now and then loses
# such a key, or crashes on it (SIGSEGV in xkb_keymap_key_get_syms_by_level); with a
# pause on either side of the key it takes every one.
press() {
    local key
    for key in "$@"; do
        wtype -s 200 -k "$key" -s 200 || fail "wtype could not type $key"
        sleep 0.06
    done
}
