# Sourced by the test and build scripts: what they all do the same way.

# unavailable REASON: what the test needs is not here. It is skipped (status 77), or, on
# CI, where that is a broken set-up and no reason to skip, it fails.
unavailable() {
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $1" >&2
        exit 1
    fi
    echo "SKIP: $1" >&2
    exit 77
}

# need_tools WHERE_FROM TOOL...: each TOOL is on the PATH; else the test is unavailable.
need_tools() {
    local from=$1 tool
    shift
    for tool; do
        command -v "$tool" >/dev/null || unavailable "$tool is missing ($from)"
    done
}

# logged LOG COMMAND...: runs COMMAND with its output added to LOG; if it fails, the end
# of LOG on standard error, a line saying which command failed, and status 1.
logged() {
    local log=$1
    shift
    "$@" >>"$log" 2>&1 && return 0
    tail -40 "$log" >&2
    echo "FAIL: $1 failed (the end of $log is above)" >&2
    exit 1
}
