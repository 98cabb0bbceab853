#!/usr/bin/env bash
# The test scripts' shared checks: a missing tool skips a test (status 77) but fails it on
# CI, a tool that is there lets it go on; a logged command that fails shows the end of
# its log and one line naming it, status 1, and one that succeeds adds to its log alone.
#   checks_test.sh SOURCE_DIR
set -u
CHECKS=$1/tests/scripts/checks.sh
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-checks.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# in_script CI SCRIPT: SCRIPT run after the checks are sourced, CI set to CI ("" unset);
# its status in STATUS, its standard output and error in OUT and ERR.
in_script() {
    local ci=(-u CI)
    [ -n "$1" ] && ci=(CI="$1")
    env "${ci[@]}" bash -c "source '$CHECKS'; $2; echo went on" >"$WORK/out" 2>"$WORK/err"
    STATUS=$? OUT=$(cat "$WORK/out") ERR=$(cat "$WORK/err")
}

while IFS='|' read -r ci script status out err; do
    in_script "$ci" "$script"
    [ "$STATUS|$OUT|$ERR" = "$status|$out|$err" ] ||
        fail "CI='$ci' $script: '$STATUS|$OUT|$ERR', not '$status|$out|$err'"
done <<'CASES'
|need_tools "package x" bash no-such-tool|77||SKIP: no-such-tool is missing (package x)
true|need_tools "package x" no-such-tool bash|1||FAIL: no-such-tool is missing (package x)
true|need_tools "package x" bash sh|0|went on|
|unavailable "needs root"|77||SKIP: needs root
1|unavailable "needs root"|1||FAIL: needs root
CASES

in_script "" "logged '$WORK/good.log' echo fine"
[ "$STATUS" = 0 ] && [ "$OUT" = "went on" ] && [ -z "$ERR" ] && [ "$(cat "$WORK/good.log")" = fine ] ||
    fail "a logged command that succeeds: status $STATUS, '$OUT', '$ERR', log '$(cat "$WORK/good.log")'"
seq 100 >"$WORK/bad.log"
in_script "" "logged '$WORK/bad.log' sh -c 'echo why; exit 3'"
want="$(seq 62 100; echo why)"$'\n'"FAIL: sh failed (the end of $WORK/bad.log is above)"
[ "$STATUS" = 1 ] && [ -z "$OUT" ] && [ "$ERR" = "$want" ] ||
    fail "a logged command that fails: status $STATUS, '$OUT', stderr '$ERR'"
echo "missing tools skip (fail on CI); logged commands show their log's end when they fail"
