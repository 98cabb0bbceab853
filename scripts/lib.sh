# Shared by the set-up scripts: installs missing Debian packages and builds the program.
# Sourced, not run.

# The Debian/Ubuntu packages the program and its tests build with. The compiler, CMake,
# GoogleTest and Google Benchmark are expected to be there already.
PROGRAM_PACKAGES=(libsdl2-dev libx11-dev unifont)
TOOL_PACKAGES=(libpng-dev)
E2E_PACKAGES=(xvfb xdotool x11-apps imagemagick evilwm faketime)
CROSS_PACKAGES=(g++-aarch64-linux-gnu qemu-user) # the same pattern on 64-bit ARM

# ensure_packages PKG...: installs those that dpkg does not know as installed.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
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
    cmake -S "$ROOT" -B "$ROOT/$dir" -DCHEQUE12_WERROR=ON "$@" >/dev/null
    cmake --build "$ROOT/$dir" -j"$(nproc)"
}
