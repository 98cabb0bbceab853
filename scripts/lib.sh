# Shared by the set-up scripts: installs missing Debian packages and builds the program.
# Sourced, not run.

# The Debian/Ubuntu packages the program and its tests build with, from the compiler up:
# a bare machine has none of them.
TOOLCHAIN_PACKAGES=(g++ make cmake pkg-config)
# The Wayland device: libwayland-client, the protocols wayland-scanner makes code from,
# xkbcommon for its keys, libdecor for decorations where the compositor draws none.
PROGRAM_PACKAGES=(libsdl2-dev libx11-dev libxext-dev libwayland-dev wayland-protocols libxkbcommon-dev
    libdecor-0-dev unifont)
# Screenshots, the snapshot tool and its icons; its printed cheques: the PDF (cairo), the
# QR code (libqrencode) and the signatures (libsodium); checking captures of them: QR codes
# (zxing) and JPEG files (libjpeg-turbo).
TOOL_PACKAGES=(libpng-dev libgif-dev libcairo2-dev libqrencode-dev libsodium-dev libzxing-dev libjpeg62-turbo-dev)
# GoogleTest; the checkers of the desktop entry, metainfo and manual page; what the
# Debian package is made with (dpkg-shlibdeps, file), checked by (lintian) and tried in
# (a bare Debian); pngcheck for the pictures the tests write; for the printed cheques a
# QR reader of its own (zbar-tools) and two PDF renderers (ghostscript, poppler-utils).
TEST_PACKAGES=(libgtest-dev desktop-file-utils appstream man-db dpkg-dev file debootstrap lintian pngcheck
    zbar-tools ghostscript poppler-utils)
BENCH_PACKAGES=(libgtest-dev libbenchmark-dev) # the benchmarks configure with the tests
E2E_PACKAGES=(xvfb xdotool x11-apps x11-utils imagemagick evilwm faketime xscreensaver)
# The same pictures on other machines: 64-bit and 32-bit ARM, 32-bit x86, RISC-V, IBM Z
# (big-endian) and POWER, each run under qemu-user.
CROSS_PACKAGES=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-riscv64-linux-gnu
    g++-s390x-linux-gnu g++-powerpc64le-linux-gnu qemu-user googletest)
# The compiler and C++ library a macOS build would use: clang and libc++ (GoogleTest is
# built from its sources for it).
CLANG_PACKAGES=(clang libc++-dev libc++abi-dev googletest)
# The program under Wayland: a compositor that runs headless (sway), and the keys and
# screenshots for it; weston, in a window on it, draws no decorations, so libdecor's own
# (its cairo plugin) are tried there.
WAYLAND_PACKAGES=(sway wtype grim weston libdecor-0-plugin-1-cairo)
# Windows: Debian's mingw-w64 and zlib for it (the build machine's g++ and unifont cut
# the font, its libpng and icoutils' icotool draw and pack the icon); wine runs the tests,
# nsis and zip make the packages.
WINDOWS_PACKAGES=(g++ make cmake unifont libpng-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev icoutils)
WINDOWS_TEST_PACKAGES=(wine wine64 xvfb xdotool x11-apps imagemagick)
WINDOWS_PACKAGE_PACKAGES=(zip nsis)
WEB_PACKAGES=(emscripten unifont)        # the browser version (emscripten brings node)
WEB_TEST_PACKAGES=(chromium)             # its tests, with puppeteer-core from npm

# How many compilers (and tests) run at once: CHEQUE12_JOBS where it is set, as on a
# machine shared with others or short of memory; every core otherwise.
build_jobs() {
    local jobs=${CHEQUE12_JOBS:-}
    [ -z "$jobs" ] && { nproc; return; }
    if [[ ! "$jobs" =~ ^[1-9][0-9]{0,3}$ ]]; then
        echo "CHEQUE12_JOBS=$jobs: the number of jobs is a whole number from 1 to 9999" >&2
        return 2
    fi
    echo "$jobs"
}

# is_installed PKG: dpkg has the package installed, not merely known (a package removed
# but not purged is still known, as "deinstall ok config-files").
is_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

# ensure_packages PKG...: installs those that dpkg does not have installed.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        is_installed "$pkg" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
    elif command -v sudo >/dev/null 2>&1; then
        sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
    else
        echo "These packages are needed and this script cannot install them (not root, no sudo):" >&2
        echo "    sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
}

# build DIR [CMAKE OPTION...]: configures (once) and builds into DIR.
build() {
    local dir=$1
    shift
    local jobs
    jobs=$(build_jobs) || exit 2
    cmake -S "$ROOT" -B "$ROOT/$dir" "$@" >/dev/null
    cmake --build "$ROOT/$dir" -j"$jobs"
}

# median_lines: each column's median over the lines given.
median_lines() {
    awk '
        { for (i = 1; i <= NF; i++) v[i, NR] = $i; n = NR; f = NF }
        END {
            for (i = 1; i <= f; i++) {
                for (r = 1; r <= n; r++) a[r] = v[i, r]
                for (r = 1; r <= n; r++) for (q = r + 1; q <= n; q++) if (a[q] < a[r]) { x = a[r]; a[r] = a[q]; a[q] = x }
                printf "%s%s", a[int((n + 1) / 2)], (i < f ? " " : "\n")
            }
        }'
}

# build_old_program COMMIT DIR: the desktop program of another commit, from its own
# sources in DIR/source, built in DIR/build, for a bench to measure beside this one's.
build_old_program() {
    local jobs
    jobs=$(build_jobs) || exit 2
    rm -rf "$2/source"
    mkdir -p "$2/source"
    git -C "$ROOT" archive "$1" | tar -x -C "$2/source"
    cmake -S "$2/source" -B "$2/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$2/build" -j"$jobs" --target cheque12 >/dev/null
}

# ensure_npm: npm, for the page's QR encoder and the browser tests' puppeteer-core. Debian's
# package only where no npm is there: one that came with another nodejs conflicts with it.
ensure_npm() {
    command -v npm >/dev/null || ensure_packages npm
}

# ensure_web_test_tools: Chromium, npm, and puppeteer-core in tests/web/node_modules as
# tests/web/package-lock.json pins it.
ensure_web_test_tools() {
    ensure_packages "${WEB_TEST_PACKAGES[@]}"
    ensure_npm
    local dir=$ROOT/tests/web
    if [ ! -d "$dir/node_modules/puppeteer-core" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules" ]; then
        # The browser is Debian's: puppeteer-core downloads none.
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
}

# takes_no_arguments "$@": a script that takes no arguments says so, and starts nothing,
# when given any; --help or -h prints the comment at its head.
takes_no_arguments() {
    [ $# -eq 0 ] && return 0
    local name
    name=scripts/$(basename "$0")
    if [ "$1" = --help ] || [ "$1" = -h ]; then
        sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
        exit 0
    fi
    echo "$name: unexpected argument '$1': it takes none" >&2
    echo "Try '$name --help' for more information." >&2
    exit 2
}
