# Helpers for the end-to-end tests under Wayland: the program in its own headless sway
# (wlroots' headless backend, with a seat, no graphics card, pixman drawing), keys typed
# with wtype (a virtual keyboard) and the screen read with grim; or in weston, in a window
# on that sway (start_weston). Everything else is the X tests' own (tests/e2e/lib.sh): the
# fixed clock, the beeps, the palette and the pixel checks. Source it, then call e2e_begin
# with the program's path.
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
COMPOSITOR_PID="" RUNTIME="" WESTON_PID="" KEYS_DISPLAY=""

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
    KEYS_DISPLAY=$WAYLAND_DISPLAY # wtype types on sway's seat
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
    stop_weston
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
    if [ -n "$WESTON_PID" ]; then
        weston_screenshot && convert "$WORK/weston-shot.png" -depth 8 "rgb:$SHOT" ||
            fail "screen capture failed"
        weston_picture_place && return 0
    else
        grim -t ppm - | convert ppm:- -depth 8 "rgb:$SHOT" || fail "screen capture failed"
    fi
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

# shows_contact_screen: the last capture's picture is the contact screen, pixel for pixel.
shows_contact_screen() {
    save_picture contact
    [ "$(compare -metric AE "$(dirname "${BASH_SOURCE[0]}")/../data/contact_screen.png" \
        "$WORK/contact.png" null: 2>&1 | cut -d' ' -f1)" = 0 ]
}

# press KEY...: each key typed on a virtual keyboard. wtype makes a new one for each run,
# with a keymap of its own. Typed at once, SDL 2.26's Wayland keyboard now and then loses
# such a key, or crashes on it (SIGSEGV in xkb_keymap_key_get_syms_by_level); with a
# pause on either side of the key it takes every one.
press() {
    local key
    for key in "$@"; do
        WAYLAND_DISPLAY=$KEYS_DISPLAY wtype -s 200 -k "$key" -s 200 || fail "wtype could not type $key"
        sleep 0.06
    done
}

alt_enter() {
    WAYLAND_DISPLAY=$KEYS_DISPLAY wtype -s 200 -M alt -k Return -m alt -s 200 ||
        fail "wtype could not type Alt+Return"
}

# hold KEY MILLISECONDS: KEY pressed, held that long, let go. The compositor only says how
# fast keys repeat; the program makes the repeats.
hold() {
    WAYLAND_DISPLAY=$KEYS_DISPLAY wtype -s 200 -P "$1" -s "$2" -p "$1" -s 200 ||
        fail "wtype could not hold $1"
}

# start_weston [WIDTHxHEIGHT [SCALE]]: weston (its desktop shell, pixman drawing) in a
# window on the sway started before, with an output that size in its own units and that
# scale (1 unless given); the program and the screenshots go to it. Weston draws no
# window decorations: libdecor draws the program's own. Its keyboard is sway's: keys typed
# on sway's virtual keyboards reach weston's window and then the program's. Weston gives a
# window the keyboard only if it has one as the window opens, so one virtual keyboard is
# kept for the test's length. Its --debug lets any client take screenshots, and tell
# where each surface is.
start_weston() {
    local size=${1:-1280x1024} scale=${2:-1} socket=weston-0
    WAYLAND_DISPLAY=$KEYS_DISPLAY wtype -s 120000 &
    OTHER_PIDS+=($!)
    setsid "${AS_COMPOSITOR_USER[@]}" env -i PATH="$PATH" HOME="$RUNTIME" XDG_RUNTIME_DIR="$RUNTIME" \
        WAYLAND_DISPLAY="$KEYS_DISPLAY" weston --no-config --backend=wayland-backend.so --use-pixman \
        --width="${size%x*}" --height="${size#*x}" --scale="$scale" --socket="$socket" --debug \
        >"$WORK/weston.log" 2>&1 &
    WESTON_PID=$!
    WESTON_SCALE=$scale
    ROOT_W=$((${size%x*} * scale)) ROOT_H=$((${size#*x} * scale))
    wait_until 10 test -S "$RUNTIME/$socket" || fail "weston did not start: $(tail -n 3 "$WORK/weston.log")"
    export WAYLAND_DISPLAY=$socket
    wait_until 10 weston_screenshot || fail "weston's output never came up"
}

stop_weston() {
    [ -n "$WESTON_PID" ] || return 0
    kill -TERM -- "-$WESTON_PID" 2>/dev/null
    wait "$WESTON_PID" 2>/dev/null
    wait_until 5 eval '! kill -0 -- "-$WESTON_PID" 2>/dev/null' || kill -KILL -- "-$WESTON_PID" 2>/dev/null
    WESTON_PID=""
    export WAYLAND_DISPLAY=$KEYS_DISPLAY
}

# weston_screenshot: weston's output as $WORK/weston-shot.png (weston-screenshooter
# writes into the current folder, under a name of its own).
weston_screenshot() {
    rm -rf "$WORK/shots" && mkdir "$WORK/shots" || return 1
    (cd "$WORK/shots" && weston-screenshooter >/dev/null 2>&1) &&
        mv "$WORK"/shots/*.png "$WORK/weston-shot.png" 2>/dev/null
}

# weston_picture_place: where weston shows the program's picture, from its view of its
# surfaces: the program's 4:3 subsurface a whole number of times 640 x 480 output pixels
# (libdecor's are the title bar and the shadow). Sets SCALE, PIC_X, PIC_Y; false while
# there is none.
weston_picture_place() {
    local place
    place=$(timeout 5 weston-debug scene-graph 2>/dev/null | awk -v pid="$PROGRAM_PID" -v scale="$WESTON_SCALE" '
        /^\tView / { mine = index($0, "role wl_subsurface, PID " pid ",") > 0 }
        mine && /position:/ {
            gsub(/[(),]/, " ")
            w = ($5 - $2) * scale; h = ($6 - $3) * scale
            if (w * 3 == h * 4 && w % 640 == 0 && w > 0) { print w / 640, $2 * scale, $3 * scale; exit }
        }')
    [ -n "$place" ] || return 1
    read -r SCALE PIC_X PIC_Y <<<"$place"
}

# program_subsurfaces: how many subsurfaces the program has on weston: its picture, and
# libdecor's decorations.
program_subsurfaces() {
    timeout 5 weston-debug scene-graph 2>/dev/null | grep -c "role wl_subsurface, PID $PROGRAM_PID,"
}
