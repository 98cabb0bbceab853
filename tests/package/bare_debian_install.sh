#!/usr/bin/env bash
# The Debian package passes lintian without an error, a warning or a missing hardening
# flag, holds the checking tool under both its names, installs on a bare
# system of this machine's release (debootstrap --variant=minbase) with apt-get, pulling
# in only runtime libraries, and the installed program runs there: --version, and with
# no display its own three lines alone (no library's before them) and status 1.
#   bare_debian_install.sh BUILD_DIR VERSION
# Needs root and debootstrap (status 77 without). The base system is made once and kept
# as a tarball, the packages apt fetches for it in a folder beside it, so a run costs
# seconds: CHEQUE12_BARE_DEBIAN_CACHE (default /var/tmp/cheque12-bare-debian).
set -u
source "$(dirname "$0")/../scripts/checks.sh"
BUILD=$1 VERSION=$2
CACHE=${CHEQUE12_BARE_DEBIAN_CACHE:-/var/tmp/cheque12-bare-debian}
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || unavailable "needs root to make a Debian system"
need_tools "packages debootstrap lintian" debootstrap lintian
SUITE=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# The mirror this machine's apt uses: deb822 sources first, then the one-line kind.
MIRROR=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null)
[ -n "$MIRROR" ] || MIRROR=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
[ -n "$SUITE" ] && [ -n "$MIRROR" ] || unavailable "no release name or no mirror in this machine's apt sources"

WORK=$(mktemp -d /var/tmp/cheque12-package.XXXXXX)
ROOTFS=$WORK/root
MOUNTED=()
cleanup() {
    local i
    for ((i = ${#MOUNTED[@]} - 1; i >= 0; i--)); do umount "${MOUNTED[i]}" 2>/dev/null; done
    # Only once nothing is mounted inside any more.
    findmnt -rn -o TARGET | grep -q "^$WORK/" || rm -rf "$WORK"
}
trap cleanup EXIT

logged "$WORK/cpack.log" cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/package"
DEB=$WORK/package/cheque12_${VERSION}_$(dpkg --print-architecture).deb
[ -f "$DEB" ] || fail "no $(basename "$DEB"); cpack made: $(ls "$WORK/package")"
depends=$(dpkg-deb -f "$DEB" Depends)
for library in 'libsdl2-2\.0-0' libwayland-client0 libxkbcommon0 'libdecor-0-0'; do
    echo "$depends" | grep -q "$library" || fail "the package does not depend on $library: $depends"
done
echo "$depends" | grep -q -- '-dev' && fail "the package depends on development packages: $depends"
# The checking tool under both names, and its manual page under both.
contents=$(dpkg-deb -c "$DEB")
for path in ./usr/bin/cheque12-snapshot "./usr/bin/cheque12-check -> cheque12-snapshot" \
    ./usr/share/man/man1/cheque12-snapshot.1.gz "./usr/share/man/man1/cheque12-check.1.gz -> cheque12-snapshot.1.gz"; do
    echo "$contents" | grep -qF " $path" || fail "the package has no $path"
done
# Pedantic, and failing on a warning too; its information tags (-I) say whether the
# binaries were built with Debian's hardening flags.
logged "$WORK/lintian.log" lintian --pedantic -I --fail-on error,warning "$DEB"
! grep 'hardening-' "$WORK/lintian.log" >&2 || fail "built without some of Debian's hardening flags"

# The base system, made once (under a lock: two runs may start together).
mkdir -p "$CACHE/archives/partial"
BASE=$CACHE/$SUITE-minbase.tgz
(
    flock 9
    [ -s "$BASE" ] && exit 0
    echo "making a bare $SUITE system (once)..." >&2
    logged "$WORK/debootstrap.log" debootstrap --variant=minbase "$SUITE" "$WORK/base" "$MIRROR"
    tar -C "$WORK/base" -czf "$BASE.tmp" . && mv "$BASE.tmp" "$BASE" || fail "cannot keep the bare system in $BASE"
    rm -rf "$WORK/base"
) 9>"$CACHE/lock" || exit 1

mkdir -p "$ROOTFS"
tar -C "$ROOTFS" -xzf "$BASE" || fail "cannot unpack $BASE"
cp /etc/resolv.conf "$ROOTFS/etc/resolv.conf" 2>/dev/null
cp "$DEB" "$ROOTFS/tmp/"
for m in proc dev; do
    mount --bind "/$m" "$ROOTFS/$m" && MOUNTED+=("$ROOTFS/$m") || fail "cannot mount /$m in the bare system"
done
mount --bind "$CACHE/archives" "$ROOTFS/var/cache/apt/archives" && MOUNTED+=("$ROOTFS/var/cache/apt/archives") ||
    fail "cannot mount the package cache"

in_bare() {
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        chroot "$ROOTFS" /bin/sh -c "$1"
}
logged "$WORK/apt.log" in_bare "apt-get update -qq && cd /tmp && apt-get install -y -qq ./$(basename "$DEB")"
dev_packages=$(in_bare "dpkg-query -W -f '\${Package}\n'" | grep -- '-dev$')
[ -z "$dev_packages" ] || fail "installing pulled in development packages: $dev_packages"

got=$(in_bare "cheque12 --version") || fail "cheque12 --version failed in the bare system"
[ "$got" = "cheque12 $VERSION" ] || fail "cheque12 --version said '$got'"
# Without a display, and asked for Wayland without a compositor (X is tried then).
for option in "" --wayland; do
    in_bare "cheque12 $option </dev/null >/tmp/out 2>/tmp/err"
    status=$?
    [ $status -eq 1 ] || fail "cheque12 $option without a display: status $status, not 1 ($(cat "$ROOTFS/tmp/err"))"
    [ "$(wc -l <"$ROOTFS/tmp/err")" -eq 3 ] && grep -q '^cheque12: cannot open a window: ' <(head -n 1 "$ROOTFS/tmp/err") &&
        [ "$(sed -n 2p "$ROOTFS/tmp/err")" = "Illegal function call" ] &&
        [ "$(sed -n 3p "$ROOTFS/tmp/err")" = "Hit any key to return to system" ] ||
        fail "cheque12 $option without a display, not the program's three lines alone: $(cat "$ROOTFS/tmp/err")"
done
# The bank's side, installed: a cheque drawn by the tool is genuine to cheque12-check.
checked=$(in_bare "cheque12-snapshot --ref 2026-12-24T12:34:56.78/2 /tmp/cheque.png && cheque12-check --verify /tmp/cheque.png") ||
    fail "cheque12-check in the bare system: $checked"
echo "$checked" | grep -q '^/tmp/cheque.png: genuine: cheque 2 ' || fail "cheque12-check in the bare system said: $checked"
[ -f "$ROOTFS/usr/share/applications/cheque12.desktop" ] && [ -f "$ROOTFS/usr/share/man/man6/cheque12.6.gz" ] ||
    fail "the desktop entry or the manual page is not installed"
echo "$(basename "$DEB") ($(stat -c %s "$DEB") bytes, Depends: $depends) passes lintian, installs on bare $SUITE and runs"
