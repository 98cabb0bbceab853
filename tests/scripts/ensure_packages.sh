#!/usr/bin/env bash
# scripts/lib.sh installs exactly the packages that are not installed: a package removed
# but not purged ("deinstall ok config-files", for which `dpkg -s` still succeeds) is
# installed again, one that is installed is left alone. dpkg, dpkg-query, apt-get and id
# are stand-ins that play a root user's machine and record what apt-get is asked.
#   ensure_packages.sh SOURCE_DIR
set -u
SOURCE=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-scripts.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$WORK/bin"
# The state of each package as dpkg keeps it: installed-pkg is installed, removed-pkg was
# removed and its configuration files kept, absent-pkg was never there.
cat >"$WORK/bin/dpkg-query" <<'STUB'
#!/bin/sh
for pkg; do :; done
case $pkg in
installed-pkg) printf installed ;;
removed-pkg) printf config-files ;;
*) echo "dpkg-query: no packages found matching $pkg" >&2; exit 1 ;;
esac
STUB
cat >"$WORK/bin/dpkg" <<'STUB'
#!/bin/sh
# dpkg -s succeeds for every package dpkg knows of, removed ones included.
case $2 in installed-pkg | removed-pkg) exit 0 ;; *) exit 1 ;; esac
STUB
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$WORK/apt-get.calls" >"$WORK/bin/apt-get"
printf '#!/bin/sh\necho 0\n' >"$WORK/bin/id"
chmod +x "$WORK/bin"/*

run_ensure() {
    rm -f "$WORK/apt-get.calls"
    PATH=$WORK/bin:$PATH bash -c 'ROOT=$1; shift; source "$ROOT/scripts/lib.sh"; ensure_packages "$@"' \
        ensure "$SOURCE" "$@" >"$WORK/out" 2>&1 || fail "ensure_packages $*: $(cat "$WORK/out")"
}

# The cases: the packages asked for, and what apt-get must install ("" for no call).
while IFS='|' read -r asked installs; do
    run_ensure $asked
    got=$(grep -o 'install -y .*' "$WORK/apt-get.calls" 2>/dev/null | sed 's/^install -y //')
    [ "$got" = "$installs" ] || fail "ensure_packages $asked installed '$got', not '$installs'"
done <<'CASES'
installed-pkg|
removed-pkg|removed-pkg
absent-pkg|absent-pkg
installed-pkg removed-pkg absent-pkg|removed-pkg absent-pkg
CASES

# The builds' jobs: CHEQUE12_JOBS where set, every core otherwise; a value that is no
# number of jobs is one line and status 2, before anything is built.
while IFS='|' read -r value jobs status; do
    [ "$value" = unset ] && value_env=(env -u CHEQUE12_JOBS) || value_env=(env CHEQUE12_JOBS="$value")
    [ "$jobs" = cores ] && jobs=$(nproc)
    got=$("${value_env[@]}" bash -c 'ROOT=$1; source "$ROOT/scripts/lib.sh"; build_jobs' jobs "$SOURCE" 2>"$WORK/err")
    got_status=$?
    [ "$got_status" = "$status" ] && [ "$got" = "$jobs" ] ||
        fail "CHEQUE12_JOBS=$value: '$got', status $got_status, not '$jobs' and $status"
    [ "$status" = 0 ] || [ "$(wc -l <"$WORK/err")" = 1 ] || fail "CHEQUE12_JOBS=$value: not one line: $(cat "$WORK/err")"
done <<'CASES'
unset|cores|0
|cores|0
4|4|0
1|1|0
0||2
-2||2
four||2
4 4||2
99999||2
CASES
echo "ensure_packages installs the removed and the absent packages, not the installed one; CHEQUE12_JOBS is read strictly"
