# Helpers for the end-to-end tests: each test runs the real cheque12 in its own Xvfb,
# types at it with xdotool, looks at the screen with xwd and reads the beep from the file
# SDL's disk audio driver writes. Source it, then call e2e_begin with the program's path.
#
# The program runs with its wall clock fixed at the reference date and time (libfaketime;
# the monotonic clock stays real, so the pacing is as usual): its first cheque and pattern
# are always those of tests/data/first_pattern.png, 575 passes, about 1.9 s.
#
# The screen is read through the program's palette: pixel colours are turned back into
# the attributes 0-15 the program drew with (see attribute_of).
#
# tests/wayland/lib.sh puts a Wayland compositor in the X server's place and keeps the rest.

set -u

E2E_SKIP=77 # ctest's SKIP_RETURN_CODE

e2e_begin() {
    PROGRAM=$1
    # Under the build folder, beside the program: a test that ctest ends at its timeout
    # gets no chance to clean up, and what it leaves goes with the build.
    local build
    build=$(cd "$(dirname "$PROGRAM")" && pwd)
    mkdir -p "$build/e2e-work"
    WORK=$(mktemp -d "$build/e2e-work/XXXXXX")
    AUDIO=$WORK/beep.raw
    XVFB_PID="" WM_PID="" PROGRAM_PID="" AUDIO_PID="" OTHER_PIDS=()
    trap e2e_cleanup EXIT
    local tool
    for tool in ${E2E_DISPLAY_TOOLS:-Xvfb xdotool xwd xprop} convert od awk mkfifo; do
        command -v "$tool" >/dev/null && continue
        missing "$tool is missing (packages ${E2E_DISPLAY_PACKAGES:-xvfb xdotool x11-apps x11-utils} imagemagick)"
    done
    FAKETIME_LIB=$(dpkg -L libfaketime 2>/dev/null | grep -m1 '/libfaketime\.so\.1$')
    [ -n "$FAKETIME_LIB" ] || missing "libfaketime is missing (package faketime)"
}

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/checks.sh"

# as_nobody_when_root: XScreenSaver's programs refuse to run as root, so run as root a
# test runs them as nobody, through "${as_user[@]}" (empty otherwise), with SAVER_HOME
# as their home. Where the build folder is out of nobody's reach (under a private home,
# say), PROGRAM becomes a copy, and SAVER_HOME a folder, in /tmp.
as_nobody_when_root() {
    as_user=()
    SAVER_HOME=$WORK/home
    [ "$(id -u)" = 0 ] || return 0
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    "${as_user[@]}" true 2>/dev/null || missing "nobody can run nothing here"
    chmod 755 "$WORK"
    "${as_user[@]}" test -x "$PROGRAM" && return 0
    NOBODYS=$(mktemp -d /tmp/cheque12-xscreensaver.XXXXXX)
    trap 'status=$?; rm -rf "$NOBODYS"; (exit $status); e2e_cleanup' EXIT
    chmod 755 "$NOBODYS"
    cp "$PROGRAM" "$NOBODYS/cheque12"
    PROGRAM=$NOBODYS/cheque12 SAVER_HOME=$NOBODYS/home
}

# processes_on_this_display PATTERN: the ids of the processes whose command line matches
# PATTERN and that draw on this test's display (other tests run the same program),
# zombies left out: one whose parent ended before reaping it waits for init, which this
# test cannot be.
processes_on_this_display() {
    local pid
    for pid in $(pgrep -f -- "$1"); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY\(\.0\)\?" || continue
        [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" = Z ] || echo "$pid"
    done
}

# escape_ends [WHEN]: Esc ends the program within 5 s, with status 0.
escape_ends() {
    press Escape
    wait_for_exit 5
    [ "$EXIT_STATUS" -eq 0 ] || fail "${1:+$1: }Esc ended with status $EXIT_STATUS"
}

# missing WHAT: skips the test, but on CI a missing tool is a broken set-up.
missing() {
    unavailable "$1"
}

e2e_cleanup() {
    local status=$?
    # Only what this test started, by its process id.
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null && wait "$PROGRAM_PID" 2>/dev/null
    [ -n "$AUDIO_PID" ] && kill "$AUDIO_PID" 2>/dev/null && wait "$AUDIO_PID" 2>/dev/null
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
    local pid # whatever else the test started: its own clients, a screensaver
    for pid in "${OTHER_PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    declare -F e2e_stop_display >/dev/null && e2e_stop_display
    if [ $status -eq 0 ]; then rm -rf "$WORK"; else echo "kept for a look: $WORK" >&2; fi
}

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${WORK:-}" ]; then
        local log
        for log in "$WORK"/program.out "$WORK"/program.err; do
            [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
        done
    fi
    exit 1
}

note() { echo "$*"; }

# wait_until SECONDS COMMAND...: true as soon as COMMAND succeeds, false after SECONDS.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# start_xvfb [WIDTHxHEIGHT [DEPTH [XVFB OPTION...]]]: a private X server (24 bits deep
# unless told); it picks a free display number itself and writes it to us once it is
# ready for clients.
start_xvfb() {
    local size=${1:-1280x1024} depth=${2:-24}
    shift $(($# > 2 ? 2 : $#))
    # -noreset: the server would otherwise reset whenever its last client leaves, and
    # refuse whoever connects in that moment.
    # Emptied here, not only by the background job's own redirection, which may come after
    # the wait below has read the number of a server started before.
    : >"$WORK/xvfb.display"
    Xvfb -displayfd 3 -screen 0 "${size}x${depth}" "$@" -nolisten tcp -noreset \
        3>"$WORK/xvfb.display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_until 10 grep -q '^[0-9]' "$WORK/xvfb.display" || fail "could not start Xvfb"
    export DISPLAY=:$(head -n 1 "$WORK/xvfb.display")
    read -r ROOT_W ROOT_H < <(xdotool getdisplaygeometry)
}

# start_desktop [start_xvfb's arguments]: an X server with a window manager, as a person's desktop has, when the
# small evilwm is installed (fullscreen needs one); a bare X server otherwise, or when
# E2E_BARE_X is set.
start_desktop() {
    start_xvfb "$@"
    HAVE_WM=""
    if [ -n "${E2E_BARE_X:-}" ] || ! command -v evilwm >/dev/null; then
        note "no window manager: bare X server"
        return 0
    fi
    evilwm >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    wait_until 10 wm_is_up || fail "the window manager did not start"
    HAVE_WM=yes
}

# wm_is_up: the window manager has taken over the screen; it names its check window on
# the root window once it manages windows.
wm_is_up() {
    kill -0 "$WM_PID" 2>/dev/null || fail "the window manager ended: $(cat "$WORK/wm.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The program's window system: X, never a Wayland compositor the tests were started under.
E2E_VIDEO=(-u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11)

# start_program [ARGUMENT...]: cheque12 on our display at the reference date and time,
# its beeps collected in $AUDIO (or, with E2E_AUDIO_FILE set, written by SDL into that
# file), its standard error in $WORK/program.err (or the descriptor E2E_STDERR_FD). With
# E2E_REAL_CLOCK set, on the real clock (for measuring costs: libfaketime makes every
# clock call dear).
start_program() {
    collect_audio
    local clock=(LD_PRELOAD="$FAKETIME_LIB" FAKETIME="2026-12-24 12:34:56.78"
        FAKETIME_DONT_FAKE_MONOTONIC=1)
    [ -n "${E2E_REAL_CLOCK:-}" ] && clock=()
    (
        if [ -n "${E2E_STDERR_FD:-}" ]; then exec 2>&"$E2E_STDERR_FD"; else exec 2>"$WORK/program.err"; fi
        exec env "${E2E_VIDEO[@]}" "${clock[@]}" SDL_AUDIODRIVER=disk \
            SDL_DISKAUDIOFILE="${E2E_AUDIO_FILE:-$WORK/audio.fifo}" "$PROGRAM" "$@" >"$WORK/program.out" </dev/null
    ) &
    PROGRAM_PID=$!
}

# unread_pipe FD: opens descriptor FD on a pipe nobody reads, as a pipe to a reader that
# has ended: a write to it fails (EPIPE) and raises SIGPIPE.
unread_pipe() {
    rm -f "$WORK/unread"
    mkfifo "$WORK/unread"
    eval "exec 9<>\"\$WORK/unread\" $1>\"\$WORK/unread\" 9<&-"
}

# collect_audio: a fresh, empty $AUDIO. The program opens its sound output for each beep
# and SDL's disk driver truncates its file on every opening, so the program writes into
# a pipe, and one reader appends all of it to $AUDIO. The reader holds the pipe open for
# writing too, so it never sees an end between beeps.
collect_audio() {
    [ -n "$AUDIO_PID" ] && kill "$AUDIO_PID" 2>/dev/null && wait "$AUDIO_PID" 2>/dev/null
    [ -p "$WORK/audio.fifo" ] || mkfifo "$WORK/audio.fifo"
    rm -f "$AUDIO" "$WORK/beeps.state"
    : >"$AUDIO"
    cat <>"$WORK/audio.fifo" >>"$AUDIO" &
    AUDIO_PID=$!
}

running() { kill -0 "$PROGRAM_PID" 2>/dev/null; }

# wait_for_exit SECONDS: the program's exit status in EXIT_STATUS, or a failure.
wait_for_exit() {
    wait_until "$1" eval '! running' || fail "still running ${1}s later"
    wait "$PROGRAM_PID"
    EXIT_STATUS=$?
    PROGRAM_PID=""
}

# wait_for_window: the program's window in WINDOW, mapped and showing the frame.
wait_for_window() {
    WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^cheque12$' 2>/dev/null | head -n 1)
    [ -n "$WINDOW" ] || fail "no window appeared"
    wait_until 20 frame_shown || fail "the frame never showed"
}

frame_shown() {
    capture
    [ "$(attribute_at 8 8)" = 8 ] && [ "$(attribute_at 26 26)" = 15 ]
}

# capture: the whole screen as raw RGB in $SHOT, and where the picture lies on it.
# The picture is centred in the window at the largest whole scale that fits.
capture() {
    SHOT=$WORK/shot.rgb
    xwd -root -silent | convert xwd:- -depth 8 "rgb:$SHOT" || fail "screen capture failed"
    local geometry
    geometry=$(xdotool getwindowgeometry "$WINDOW" 2>/dev/null) || fail "window is gone"
    read -r WIN_X WIN_Y < <(echo "$geometry" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
    read -r WIN_W WIN_H < <(echo "$geometry" | awk '/Geometry/ {split($2, g, "x"); print g[1], g[2]}')
    place_picture
}

# place_picture: from the window's place and size, WIN_X WIN_Y WIN_W WIN_H, where the
# picture lies on the screen and at which scale.
place_picture() {
    SCALE=$((WIN_W / 640 < WIN_H / 480 ? WIN_W / 640 : WIN_H / 480))
    [ "$SCALE" -ge 1 ] || fail "window ${WIN_W}x${WIN_H} is smaller than the picture"
    PIC_X=$((WIN_X + (WIN_W - 640 * SCALE) / 2))
    PIC_Y=$((WIN_Y + (WIN_H - 480 * SCALE) / 2))
}

# shows_reference NAME [PICTURE]: the last capture shows the first pattern exactly as
# tests/data/first_pattern.png, the snapshot tool's picture, has it, or as PICTURE does
# (saved as NAME.png).
shows_reference() {
    save_picture "$1"
    [ "$(compare -metric AE "${2:-$(dirname "${BASH_SOURCE[0]}")/../data/first_pattern.png}" \
        "$WORK/$1.png" null: 2>&1 | cut -d' ' -f1)" = 0 ]
}

# The program's palette after start-up, 6-bit levels shown as level * 255 / 63.
attribute_of() {
    case "$1" in
    "121 121 121") echo 0 ;; "0 0 0") echo 8 ;; "255 255 255") echo 15 ;;
    "222 222 222") echo 9 ;; "121 0 0") echo 1 ;; "141 0 0") echo 2 ;;
    "161 0 0") echo 3 ;; "182 0 0") echo 4 ;; "202 0 0") echo 5 ;;
    "222 0 0") echo 6 ;; "242 0 0") echo 7 ;; *) echo "?($1)" ;;
    esac
}

# root_rgb X Y: the colour of a screen pixel in the last capture, "R G B".
root_rgb() {
    od -An -tu1 -j $((($2 * ROOT_W + $1) * 3)) -N3 "$SHOT" | awk '{print $1, $2, $3}'
}

# attribute_at X Y: the attribute of picture pixel (X, Y) in the last capture, read in
# the middle of the square that shows it.
attribute_at() {
    attribute_of "$(root_rgb $((PIC_X + $1 * SCALE + SCALE / 2)) $((PIC_Y + $2 * SCALE + SCALE / 2)))"
}

# expect_attributes NAME ATTRIBUTE X,Y...: each picture pixel shows that attribute.
expect_attributes() {
    local name=$1 want=$2 point got
    shift 2
    for point in "$@"; do
        got=$(attribute_at "${point%,*}" "${point#*,}")
        [ "$got" = "$want" ] || fail "$name: pixel ($point) is $got, not $want"
    done
}

# count_attributes X1 Y1 X2 Y2: "attribute count" lines for that picture rectangle.
count_attributes() {
    local w=$((($3 - $1 + 1) * SCALE)) h=$((($4 - $2 + 1) * SCALE))
    convert -size "${ROOT_W}x${ROOT_H}" -depth 8 "rgb:$SHOT" \
        -crop "${w}x${h}+$((PIC_X + $1 * SCALE))+$((PIC_Y + $2 * SCALE))" \
        -format %c histogram:info:- |
        sed -E 's/^ *([0-9]+): \( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3 \4/' |
        while read -r count r g b; do
            echo "$(attribute_of "$r $g $b") $((count / (SCALE * SCALE)))"
        done
}

# save_picture NAME: the picture of the last capture at its own 640 x 480, as NAME.png.
save_picture() {
    convert -size "${ROOT_W}x${ROOT_H}" -depth 8 "rgb:$SHOT" \
        -crop "$((640 * SCALE))x$((480 * SCALE))+${PIC_X}+${PIC_Y}" +repage \
        -sample 640x480! "$WORK/$1.png"
}

# expect_first_pattern WHAT: the picture of the last capture is the reference date and
# time's first pattern, tests/data/first_pattern.png, pixel for pixel.
expect_first_pattern() {
    local reference differing
    reference=$(dirname "${BASH_SOURCE[0]}")/../data/first_pattern.png
    save_picture first-pattern
    differing=$(compare -metric AE "$reference" "$WORK/first-pattern.png" null: 2>&1 | cut -d' ' -f1)
    [ "$differing" = 0 ] || fail "$1: the first pattern differs from first_pattern.png in $differing pixels"
}

# differing_pixels A B: how many pixels of two saved pictures differ.
differing_pixels() {
    compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | cut -d' ' -f1
}

# The pattern's reds, 1-7, in the cheque area (28,186)-(611,398) of the last capture.
red_pixels() {
    count_attributes 28 186 611 398 | awk '$1 >= 1 && $1 <= 7 {n += $2} END {print n + 0}'
}

# beep_count: how many tones the program has played into $AUDIO (16-bit samples; a
# tone is a run of sound, tones are parted by at least a tenth of a second of silence).
# Only what came since the last count is read: the count so far, and where it stopped,
# are kept in $WORK/beeps.state.
beep_count() {
    local offset=0 tones=0 quiet=0 started=0 size
    [ -s "$WORK/beeps.state" ] && read -r offset tones quiet started <"$WORK/beeps.state"
    size=$(stat -c %s "$AUDIO" 2>/dev/null || echo 0)
    size=$((size - size % 2))
    if [ "$size" -gt "$offset" ]; then
        read -r tones quiet started < <(od -An -v -td2 -w2 -j "$offset" -N $((size - offset)) "$AUDIO" |
            awk -v tones="$tones" -v quiet="$quiet" -v started="$started" '
            { loud = ($1 > 300 || $1 < -300) }
            loud { if (quiet > 4800 || !started) tones++; started = 1; quiet = 0; next }
            { quiet++ }
            END { print tones + 0, quiet + 0, started + 0 }')
        echo "$size $tones $quiet $started" >"$WORK/beeps.state"
    fi
    echo "$tones"
}

beeps_at_least() { [ "$(beep_count)" -ge "$1" ]; }

# wait_for_pattern N: the N-th pattern is finished (its beep has sounded).
wait_for_pattern() {
    wait_until 40 beeps_at_least "$1" || fail "pattern $1 did not finish (no beep)"
}

# start_at_first_pattern PROGRAM [ARGUMENT...]: a desktop, the program on it, and its
# first pattern done.
start_at_first_pattern() {
    e2e_begin "$1"
    shift
    start_desktop
    start_program "$@"
    wait_for_window
    wait_for_pattern 1
}

press() { xdotool key --delay 60 "$@"; }

# cpu_microseconds: processor time all the program's threads have used so far. The
# scheduler's own count (schedstat, in nanoseconds) where the kernel keeps one: the
# clock ticks of /proc/PID/stat (utime + stime) are too coarse for a 1% limit over 3 s.
cpu_microseconds() {
    if [ -r "/proc/$PROGRAM_PID/schedstat" ]; then
        cat /proc/"$PROGRAM_PID"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d\n", n / 1000}'
    else
        awk -v hz="$(getconf CLK_TCK)" '{printf "%d\n", ($14 + $15) * 1000000 / hz}' "/proc/$PROGRAM_PID/stat"
    fi
}
