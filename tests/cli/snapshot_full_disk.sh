#!/usr/bin/env bash
# The snapshot tool on a full disk (a 64 KB tmpfs, filled): every kind of picture fails
# with one line giving the system's reason and no usage, status 1; the file of that name
# that was there before is kept whole, and nothing half-written is left. Mounting needs
# root (as on CI); elsewhere the test is skipped.
#   snapshot_full_disk.sh SNAPSHOT_TOOL WORK_PARENT
set -u
TOOL=$1
DISK=$(mktemp -d "$2/cheque12-full-disk.XXXXXX")
fail() { echo "FAIL: $*" >&2; exit 1; }
if ! mount -t tmpfs -o size=64k tmpfs "$DISK" 2>/dev/null; then
    rmdir "$DISK"
    echo "SKIP: cannot mount a tmpfs here (needs root)" >&2
    exit 77
fi
trap 'umount "$DISK"; rmdir "$DISK"' EXIT

for name in cheque.png icon.png growing.gif screen.raw; do
    echo "the picture that was there before" >"$DISK/$name"
done
# Fill what is left; the last write fails once the disk is full.
dd if=/dev/zero of="$DISK/filler" bs=1k 2>/dev/null
while IFS='|' read -r name options; do
    # shellcheck disable=SC2086 # the options are split on purpose
    "$TOOL" --ref 2026-12-24T12:34:56.78/1 $options "$DISK/$name" 2>"$DISK.err"
    status=$?
    [ $status -eq 1 ] || fail "$name: status $status, not 1"
    [ "$(cat "$DISK.err")" = "cheque12-snapshot: cannot write $DISK/$name: No space left on device" ] ||
        fail "$name: not one line with the reason: $(cat "$DISK.err")"
    [ "$(cat "$DISK/$name")" = "the picture that was there before" ] || fail "$name: the file there before was lost"
done <<'CASES'
cheque.png|
icon.png|--icon 64
growing.gif|--gif
screen.raw|
CASES
rm -f "$DISK.err"
leftover=$(find "$DISK" -name '.*' -type f | head -n 1)
[ -z "$leftover" ] || fail "a half-written file was left: $leftover"
# With room again, the picture replaces the old file.
rm "$DISK/filler"
"$TOOL" --ref 2026-12-24T12:34:56.78/1 "$DISK/cheque.png" || fail "no picture with room on the disk"
[ "$(head -c 4 "$DISK/cheque.png" | od -An -c | tr -d ' ')" = '211PNG' ] || fail "cheque.png was not replaced"
echo "on a full disk every picture failed in one line and the files there before were kept"
