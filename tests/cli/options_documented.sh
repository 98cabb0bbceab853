#!/usr/bin/env bash
# A program's --help and its manual page name the same options, and the program knows each
# one: given it alone, it never refuses it as unknown.
#   options_documented.sh PROGRAM MANUAL_PAGE
set -u
PROGRAM=$1 PAGE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-options.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
export HOME=$WORK # a program that wrongly took --install-screensaver edits this home only
fail() { echo "FAIL: $(basename "$PROGRAM"): $*" >&2; exit 1; }

# Options as the usage writes them: -x or --name, after a blank, "[", "(", "|" or ",".
"$PROGRAM" --help >help.txt || fail "--help failed"
grep -oE -- '(^|[][ (|,])--?[a-z][a-z0-9-]*' help.txt | sed -E 's/^[][ (|,]//' | sort -u >from-help
# Options as the page's source writes them (\-\-name), in its synopsis and its options.
sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p; /^\.SH OPTIONS/,/^\.SH [^O]/p' "$PAGE" |
    grep -oE -- '(^|[ "])(\\-){1,2}[a-z][a-z0-9\\-]*' | sed -E 's/^[ "]//; s/\\-/-/g' | sort -u >from-page
[ -s from-help ] && [ -s from-page ] || fail "no options read from --help or $PAGE"
diff from-help from-page >difference || fail "--help and $(basename "$PAGE") differ (< help, > page): $(tr '\n' ' ' <difference)"

# Each option alone, with no display to open: a value missing or an output not named may
# be the mistake, but the option itself must not be the one refused.
while read -r option; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=x11 timeout 10 "$PROGRAM" "$option" \
        >out.txt 2>err.txt </dev/null
    status=$?
    ! grep -qF -- "'$option'" err.txt || fail "$option is documented but refused: $(head -n 1 err.txt)"
    case $option in
    -h | --help | --version) [ $status -eq 0 ] && [ -s out.txt ] || fail "$option alone: status $status, or nothing printed" ;;
    esac
done <from-help
echo "$(basename "$PROGRAM"): $(wc -l <from-help) options, in --help and the manual page alike, all known"
