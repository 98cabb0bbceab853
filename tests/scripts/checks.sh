# Sourced by the test and build scripts: what they all do the same way.

# need_tools WHERE_FROM TOOL...: each TOOL is on the PATH; else the test is skipped (status
# 77), or, on CI, where a missing tool is a broken set-up and no reason to skip, it fails.
need_tools() {
    local from=$1 tool
    shift
    for tool; do
        command -v "$tool" >/dev/null && continue
        if [ -n "${CI:-}" ]; then
            echo "FAIL: $tool is missing ($from)" >&2
            exit 1
        fi
        echo "SKIP: $tool is missing ($from)" >&2
        exit 77
    done
}

# logged LOG COMMAND...: runs COMMAND with its output added to LOG; if it fails, the end
# of LOG on standard error and status 1.
logged() {
    local log=$1
    shift
    "$@" >>"$log" 2>&1 && return 0
    tail -40 "$log" >&2
    exit 1
}
