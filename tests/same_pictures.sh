# Shared by the tests that draw the same pictures on another machine: the cases, and their
# comparison with the native snapshot tool. Source it, then call
#   compare_with_native NATIVE_SNAPSHOT WHERE COMMAND...
# which runs every case with the native tool and with COMMAND, compares the raw screens
# byte for byte, and fails if any differ.
cases=(
    "--date 2026-12-24 --time 12:34:56.78"
    "--date 2026-12-24 --time 00:00:00.00"
    "--date 1999-12-31 --time 23:59:59.99"
    "--date 2027-02-28 --time 07:15:42.05"
    "--date 2026-12-24 --time 10:29:13.37" # differs where long double is not x87's
    "--date 2026-12-24 --time 12:34:56.78 --pattern 3"
    "--date 2031-06-01 --time 18:00:30.50 --pattern 3"
    "--date 2026-12-24 --time 12:34:56.78 --contact"
)

compare_with_native() {
    local native=$1 where=$2 work failed=0 i
    shift 2
    work=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-same.XXXXXX")
    for i in "${!cases[@]}"; do
        # shellcheck disable=SC2086 # each case is a list of options
        "$native" ${cases[$i]} "$work/native$i.raw"
        # shellcheck disable=SC2086
        "$@" ${cases[$i]} "$work/other$i.raw"
        if cmp -s "$work/native$i.raw" "$work/other$i.raw"; then
            echo "same: ${cases[$i]}"
        else
            echo "FAIL: ${cases[$i]}: $(cmp -l "$work/native$i.raw" "$work/other$i.raw" | wc -l)" \
                "bytes differ between the native tool and $where" >&2
            failed=1
        fi
    done
    rm -rf "$work"
    return $failed
}
