#!/usr/bin/env bash
# The harness keeps its work folder under the build folder, beside the program: a test
# that ctest kills at its timeout (SIGKILL: no clean-up runs) leaves what it had there,
# not in /tmp.
#   work_folder.sh PROGRAM
source "$(dirname "$0")/lib.sh"
HARNESS=$(cd "$(dirname "$0")" && pwd)/lib.sh
BUILD=$(cd "$(dirname "$1")" && pwd)
# A test begun and killed at once, as ctest's timeout does.
{ bash -c 'source "$1"; e2e_begin "$2"; echo "$WORK"; kill -KILL $$' killed "$HARNESS" "$1" >"$BUILD/e2e-work.killed"; } 2>/dev/null
left=$(cat "$BUILD/e2e-work.killed")
rm -f "$BUILD/e2e-work.killed"
[ -n "$left" ] || { echo "SKIP: the harness could not begin (tools missing)" >&2; exit $E2E_SKIP; }
[ -d "$left" ] || fail "the killed test had no work folder"
case $left in
"$BUILD"/*) rm -rf "$left" ;;
*) fail "a killed test left its work folder $left outside the build folder $BUILD" ;;
esac
note "a killed test's work folder is under the build folder: ${left#"$BUILD"/}"
