#!/usr/bin/env bash
# The set-up scripts that take no arguments start nothing when given one: a mistake is one
# line naming it and one saying where to look, status 2; --help prints the script's own
# heading, status 0. They run from a copy of scripts/, with stand-ins for the tools that
# would install or build, each of which records that it was started.
#   no_arguments.sh SOURCE_DIR
set -u
SOURCE=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-no-arguments.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$WORK/bin" "$WORK/root"
cp -r "$SOURCE/scripts" "$WORK/root/"
for tool in apt-get sudo dpkg dpkg-query cmake cpack make npm; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$WORK/started" >"$WORK/bin/$tool"
done
chmod +x "$WORK/bin"/*

for script in test package windows package-windows web; do
    run() { PATH=$WORK/bin:$PATH timeout 20 bash "$WORK/root/scripts/$script" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null; }
    run --jobs 4
    status=$?
    [ $status -eq 2 ] && [ ! -s "$WORK/out" ] &&
        [ "$(cat "$WORK/err")" = "scripts/$script: unexpected argument '--jobs': it takes none"$'\n'"Try 'scripts/$script --help' for more information." ] ||
        fail "scripts/$script --jobs 4: status $status: $(cat "$WORK/err")"
    for help in --help -h; do
        run $help
        status=$?
        [ $status -eq 0 ] && [ ! -s "$WORK/err" ] &&
            [ "$(head -n 1 "$WORK/out")" = "$(sed -n '2s/^# //p' "$SOURCE/scripts/$script")" ] ||
            fail "scripts/$script $help: status $status, or not the script's heading"
    done
    [ ! -e "$WORK/started" ] || fail "scripts/$script started $(head -n 1 "$WORK/started")"
done
echo "the set-up scripts take no arguments, and say so"
