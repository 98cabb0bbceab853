#!/usr/bin/env bash
# The snapshot tool's command line and its verifier, on the real binary: every value read
# strictly (one line naming what is wrong and where to look, status 2, no picture); the
# pictures' text chunks as pngcheck and ImageMagick show them; write failures said in one
# line; the verifier's three outcomes, in the forms people hand pictures in, many files at
# once; and the program's two names.
#   snapshot.sh SNAPSHOT_TOOL VERSION
set -u
source "$(dirname "$0")/../scripts/checks.sh"
TOOL=$1 VERSION=$2 CHECKS_CAPTURES=${3:-yes}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-snapshot-cli.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
OUT=$WORK/stdout ERR=$WORK/stderr
cd "$WORK" || exit 1
fail() { echo "FAIL: $*" >&2; echo "--- stdout" >&2; cat "$OUT" >&2; echo "--- stderr" >&2; cat "$ERR" >&2; exit 1; }
need_tools "packages pngcheck imagemagick" pngcheck identify convert

run() {
    "$TOOL" "$@" >"$OUT" 2>"$ERR"
    STATUS=$?
}

run --help
[ $STATUS -eq 0 ] && [ ! -s "$ERR" ] || fail "--help: status $STATUS"
head -n 1 "$OUT" | grep -q '^usage: cheque12-snapshot ' || fail "--help: no usage line first"
for option in --ref --date --time --pattern --keys --contact --icon --gif --verify --diff; do
    grep -q -- "$option" "$OUT" || fail "--help does not mention $option"
done
USAGE=$(cat "$OUT")
# --help (or -h) and --version answer anywhere on the line, beside --print or --new-key
# too, and do nothing else.
for arguments in "-h" "--print --help" "--new-key k.key --help" "--print --ref 2026-12-24T12:34:56.78/3 -h out.pdf"; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    run $arguments
    [ $STATUS -eq 0 ] && [ ! -s "$ERR" ] && [ "$(cat "$OUT")" = "$USAGE" ] || fail "$arguments: not the usage alone"
done
for arguments in "--version" "--print --version out.pdf" "--new-key k.key --version"; do
    # shellcheck disable=SC2086
    run $arguments
    [ $STATUS -eq 0 ] && [ ! -s "$ERR" ] && [ "$(cat "$OUT")" = "cheque12-snapshot $VERSION" ] ||
        fail "$arguments: not 'cheque12-snapshot $VERSION' alone"
done
[ ! -e k.key ] && [ ! -e out.pdf ] || fail "--help or --version wrote a file"
"$TOOL" --help >/dev/full 2>"$ERR"
STATUS=$?
[ $STATUS -eq 1 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: cannot write to standard output: No space left on device" ] ||
    fail "--help into a full disk: status $STATUS"

# Each mistake: its line, then where to look, and nothing else; no picture is written.
KEY_LINE="is not a key: a key is one character from ! to ~ or a name such as Return, Space, Esc or F1"
TRY="Try 'cheque12-snapshot --help' for more information."
while IFS='|' read -r arguments line; do
    rm -f out.png
    # shellcheck disable=SC2086 # the arguments are split on purpose
    eval "run $arguments out.png"
    [ $STATUS -eq 2 ] || fail "$arguments: status $STATUS, not 2"
    [ "$(cat "$ERR")" = "cheque12-snapshot: ${line//KEY/$KEY_LINE}"$'\n'"$TRY" ] ||
        fail "$arguments: not 'cheque12-snapshot: $line' and '$TRY' alone"
    [ ! -s "$OUT" ] || fail "$arguments: something on standard output"
    [ ! -e out.png ] || fail "$arguments: a picture was written"
done <<'CASES'
--date 10000-13-32|--date: the date must be YYYY-MM-DD
--date 2026-13-01|--date: the month must be 01 to 12
--date 2026-02-30|--date: February 2026 has days 01 to 28
--date 2026-12-00|--date: December 2026 has days 01 to 31
--date 1899-01-01|--date: the year must be 1900 to 9999
--date 2026-12-24junk|--date: unexpected 'junk' at the end
--time 25:00:00|--time: the hour must be 00 to 23
--time 24:00:00.00|--time: the hour must be 00 to 23
--time 12:60:00|--time: the minute must be 00 to 59
--time -1:00:00|--time: the time of day must be HH:MM:SS.CC
--time 99999999:00:00|--time: the time of day must be HH:MM:SS.CC
--time 12:34:56.789|--time: the seconds take one or two decimals, to the hundredth
--pattern 1000000000|--pattern: '1000000000' is not from 1 to 1000
--pattern 1001|--pattern: '1001' is not from 1 to 1000
--pattern 0|--pattern: '0' is not from 1 to 1000
--pattern 5abc|--pattern: '5abc' is not a whole number from 1 to 1000
--pattern 1.5|--pattern: '1.5' is not a whole number from 1 to 1000
--pattern 4294967297|--pattern: '4294967297' is not from 1 to 1000
--pattern ''|--pattern needs a value
--verify ''|--verify needs a value
--icon 16x|--icon: '16x' is not a whole number from 1 to 1024
--icon 1025|--icon: '1025' is not from 1 to 1024
--keys é|--keys: 'é' KEY
--keys $'\xff'|--keys: '\xff' KEY
--keys F1x|--keys: 'F1x' KEY
--keys F01|--keys: 'F01' KEY
--keys F13|--keys: 'F13' KEY
--keys Return,,x|--keys: a key is missing between commas
--keys Return,|--keys: a key is missing between commas
--ref 2026-12-24T12:34:56.78/0|--ref: the place in the run must be 1 to 1000
--ref 2026-12-24T12:34:56.78/1001|--ref: the place in the run must be 1 to 1000
--ref 2026-12-24T12:34:56.7/3x|--ref: unexpected 'x' at the end
--ref 2026-12-24|--ref: a cheque's reference looks like 2026-12-24T12:34:56.78/3
--ref 2026-12-24T12:34:56.78/3 --pattern 2|--ref names the whole cheque: leave out --date, --time and --pattern
--date 2026-12-24 --date 2026-12-25|--date is given twice
--bogus|unknown option '--bogus'
--contact --gif|--contact, --icon and --gif are three different pictures
--diff d.png|--diff goes with --verify
--verify a.png --icon 16|--verify takes only --ref, --trust, --diff and --jobs
--verify a.png --jobs 0|--jobs: '0' is not from 1 to 1024
--verify a.png --jobs 1025|--jobs: '1025' is not from 1 to 1024
--verify a.png --jobs two|--jobs: 'two' is not a whole number from 1 to 1024
--verify a.png --jobs ''|--jobs needs a value
--jobs 2|--jobs goes with --verify
--dpi 600|--dpi goes with --print
--link https://example.org/|--link goes with --print
--verify a.png b.png --diff d.png|--diff marks the differences of one picture: give one FILE to verify
--bo$'\x1b'gus|unknown option '--bo\x1bgus'
--ref 2026-12-24T12:34:56.78/1$'\r'|--ref: unexpected '\x0d' at the end
CASES
run --ref 2026-12-24T12:34:56.78/3
[ $STATUS -eq 2 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: no output file given"$'\n'"$TRY" ] ||
    fail "no output: status $STATUS"
# A name ending in .raw asks for the raw screen, which an icon or a GIF is not.
for picture in "--icon 16:--icon writes a PNG" "--gif:--gif writes a GIF"; do
    # shellcheck disable=SC2086
    run ${picture%%:*} out.raw
    [ $STATUS -eq 2 ] && [ ! -e out.raw ] &&
        [ "$(cat "$ERR")" = "cheque12-snapshot: ${picture#*:}, not the raw screen that an OUTPUT ending in .raw names"$'\n'"$TRY" ] ||
        fail "${picture%%:*} out.raw: status $STATUS"
done
# A file named alone that is there already, as someone who meant to check it types it, is
# left as it was; and no JPEG name is given bytes of another format.
printf 'a photo of a cheque' >scan.jpg
cp scan.jpg scan-before.jpg
for arguments in "scan.jpg|'scan.jpg' is there already: to check it, give --verify; to draw a cheque over it, name the cheque with --ref" \
    "--ref 2026-12-24T12:34:56.78/3 new.JPG|this tool writes no JPEG: name OUTPUT .png (or .pdf, .gif, .raw)" \
    "--print new.jpeg|--print: this tool writes no JPEG: name OUTPUT .png (or .pdf, .gif, .raw)"; do
    # shellcheck disable=SC2086
    run ${arguments%%|*}
    [ $STATUS -eq 2 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: ${arguments#*|}"$'\n'"$TRY" ] ||
        fail "${arguments%%|*}: status $STATUS"
done
cmp -s scan.jpg scan-before.jpg && [ ! -e new.JPG ] && [ ! -e new.jpeg ] || fail "a file named alone was written over"
run --ref 2026-12-24T12:34:56.78/3 scan-before.jpg.png
[ $STATUS -eq 0 ] || fail "a cheque named with --ref was not drawn"

# The program's two names: it calls itself by the one it was called by, and by
# cheque12-snapshot under any other. The build makes cheque12-check beside it.
BESIDE=$(dirname "$TOOL")/cheque12-check
[ -x "$BESIDE" ] && [ "$(readlink -f "$BESIDE")" = "$(readlink -f "$TOOL")" ] || fail "no cheque12-check beside $TOOL"
ln -s "$TOOL" "$WORK/snap"
grep -q 'cheque12-check' <<<"$USAGE" && grep -q 'cheque12-snapshot' <<<"$USAGE" || fail "--help does not give both names"
for called in "$BESIDE:cheque12-check" "$WORK/snap:cheque12-snapshot"; do
    path=${called%%:*} name=${called##*:}
    "$path" --help >"$OUT" 2>"$ERR" && head -n 1 "$OUT" | grep -q "^usage: $name " || fail "$path --help: not 'usage: $name'"
    "$path" --bogus >"$OUT" 2>"$ERR"
    [ $? -eq 2 ] && [ "$(cat "$ERR")" = "$name: unknown option '--bogus'"$'\n'"Try '$name --help' for more information." ] ||
        fail "$path: not named $name"
done

# One cheque, however it is named; .7 is seventy hundredths.
same() { cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"; }
"$TOOL" --ref 2026-12-24T12:34:56.78/3 ref.raw &&
    "$TOOL" --date 2026-12-24 --time 12:34:56.78 --pattern 3 parts.raw &&
    "$TOOL" --date 2026-12-24 --time 12:34:56.78 --pattern 3 --keys Return,Space,x keys.raw &&
    "$TOOL" --ref 2026-12-24T12:34:56.7/1 tenths.raw &&
    "$TOOL" --ref 2026-12-24T12:34:56.70/1 hundredths.raw &&
    "$TOOL" --ref 2026-12-24T12:34:56.07/1 seven.raw || fail "a picture was not written"
same ref.raw parts.raw "--ref and its parts"
same ref.raw keys.raw "a replay and the run shown with its keys"
same tenths.raw hundredths.raw ".7 and .70"
! cmp -s tenths.raw seven.raw || fail ".7 reads as .07"
run --date 2026-12-24 --pattern 2 --keys Esc esc.png
[ $STATUS -eq 1 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: the program ended (status 0) before the picture" ] ||
    fail "Esc before the picture: status $STATUS"

# Every PNG names its cheque and the program; the GIF in a comment.
REF=2026-12-24T12:34:56.78/3
"$TOOL" --ref $REF cheque.png && "$TOOL" --ref $REF --icon 32 icon.png && "$TOOL" --ref $REF --gif growing.gif ||
    fail "a picture was not written"
for png in cheque.png icon.png; do
    pngcheck -t "$png" >"$OUT" 2>&1 || fail "pngcheck: $png"
    grep -A1 -x 'cheque12:' "$OUT" | grep -qx "    $REF" && grep -A1 -x 'Software:' "$OUT" | grep -qx "    cheque12 $VERSION" ||
        fail "$png: pngcheck shows no cheque12 and Software texts"
    identify -verbose "$png" >"$OUT"
    grep -qx "    cheque12: $REF" "$OUT" && grep -qx "    Software: cheque12 $VERSION" "$OUT" ||
        fail "$png: identify shows no cheque12 and Software properties"
done
identify -verbose growing.gif >"$OUT"
grep -qx "    comment: cheque12: $REF" "$OUT" || fail "growing.gif: no comment naming the cheque"

# Write failures: one line with the reason, no usage, and a file there before is kept.
run --ref $REF /dev/full
[ $STATUS -eq 1 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: cannot write /dev/full: No space left on device" ] ||
    fail "into /dev/full: status $STATUS"
run --ref $REF "$WORK/no folder/out.png"
[ $STATUS -eq 1 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: cannot write $WORK/no folder/out.png: No such file or directory" ] ||
    fail "into a missing folder: status $STATUS"
# What is no plain file is written into, not replaced.
"$TOOL" --ref $REF /dev/stdout >"$OUT" 2>"$ERR" && [ "$(head -c 4 "$OUT" | od -An -c | tr -d ' ')" = '211PNG' ] &&
    [ -L /dev/stdout ] || fail "/dev/stdout was not written into"

# The verifier. verify FILE [OPTION...]: its one line in LINE, its status in STATUS.
verify() {
    run --verify "$@"
    LINE=$(cat "$OUT")
    [ "$(wc -l <"$OUT")" -eq 1 ] && [ ! -s "$ERR" ] || fail "--verify $*: not one line on stdout alone"
}
expect() { [ $STATUS -eq "$1" ] && [ "$LINE" = "$2" ] || fail "got status $STATUS and '$LINE', not $1 and '$2'"; }
GENUINE="genuine: cheque 3 of the run seeded at 12:34:56.78 on 24-12-2026"
convert cheque.png png24:rgb.png && convert cheque.png png32:rgba.png && convert cheque.png png48:deep.png &&
    convert cheque.png -sample 200% png24:twice.png && convert cheque.png -sample 300% png24:thrice.png &&
    convert cheque.png -strip png24:stripped.png || fail "convert"
for picture in cheque.png rgb.png rgba.png deep.png twice.png thrice.png; do
    verify $picture
    expect 0 "$picture: $GENUINE"
done
verify stripped.png
expect 2 'stripped.png: cannot check: the picture names no cheque (no "cheque12" text): give --ref'
verify stripped.png --ref $REF
expect 0 "stripped.png: $GENUINE"
# The right picture under another place in the run.
verify cheque.png --ref 2026-12-24T12:34:56.78/2
[ $STATUS -eq 1 ] && [[ "$LINE" =~ ^cheque.png:\ altered:\ [0-9]+\ pixels\ differ,\ within\ \([0-9]+,[0-9]+\)-\([0-9]+,[0-9]+\),\ in\ the\ pattern ]] ||
    fail "another place: status $STATUS, '$LINE'"
# One pixel of the pattern, a colour the palette does not hold, the amount repainted.
pattern_pixel=$(convert cheque.png -crop 1x1+302+270 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}')
convert cheque.png -fill white -draw 'point 302,270' png24:pixel.png &&
    convert cheque.png -fill 'rgb(122,121,121)' -draw 'point 10,460' png24:off.png &&
    convert cheque.png -region 8x16+488+304 -fill 'rgb(222,222,222)' -colorize 100% \
        -fill black -draw "rectangle 490,306 493,317" png24:amount.png || fail "convert"
verify pixel.png
[[ $pattern_pixel =~ ^#[0-9A-F]{2}0000$ ]] || fail "(302,270) is no longer one of the pattern's reds: $pattern_pixel"
expect 1 "pixel.png: altered: 1 pixel differs, within (302,270)-(302,270), in the pattern"
verify off.png
expect 1 "off.png: altered: 1 pixel differs, within (10,460)-(10,460), in the frame or texts"
verify amount.png --diff amount-diff.png
[ $STATUS -eq 1 ] && [[ "$LINE" =~ ^amount.png:\ altered:\ [0-9]+\ pixels\ differ,\ within\ \(4(8[89]|9[0-5]),3[01][0-9]\)-\(4(8[89]|9[0-5]),3[01][0-9]\),\ in\ the\ cheque\'s\ printed\ details$ ]] ||
    fail "amount repainted: status $STATUS, '$LINE'"
# The difference picture: the marks in magenta, as many as the line says.
marked=$(convert amount-diff.png -fill black +opaque magenta -fill white -opaque magenta -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$marked" = "$(echo "$LINE" | sed -E 's/.*altered: ([0-9]+) pixels.*/\1/')" ] || fail "the difference picture marks $marked pixels"
pngcheck -t amount-diff.png | grep -qx "    $REF" || fail "the difference picture does not name its cheque"

# What cannot be checked: status 2, one line, never "genuine".
echo "not a picture" >text.png
head -c 3000 cheque.png >cut.png
convert cheque.png -resize 641x480! png24:wide.png
convert cheque.png -interlace PNG png24:interlaced.png
convert cheque.png -set cheque12 2026-13-01T00:00:00.00/1 png24:badref.png
# Photos and scans are looked at only where the build checks them.
if [ "$CHECKS_CAPTURES" = yes ]; then
    not_a_picture="not a picture: neither a JPEG nor a PNG file" no_screen="no cheque found"
else
    not_a_picture="not a PNG file" no_screen="641 x 480 is not the screen's 640 x 480, nor a whole multiple of it up to 16 times"
fi
verify text.png
expect 2 "text.png: cannot check: $not_a_picture"
verify wide.png
expect 2 "wide.png: cannot check: $no_screen"
mkdir a-folder.png
while IFS='|' read -r picture reason; do
    verify $picture
    expect 2 "$picture: cannot check: $reason"
done <<'CASES'
cut.png|the file is damaged or cut short (it ends inside a chunk)
interlaced.png|an interlaced PNG, which is not read here: save it without interlacing
badref.png|its reference '2026-13-01T00:00:00.00/1' does not read: the month must be 01 to 12
missing.png|No such file or directory
a-folder.png|Is a directory
CASES
run --verify cheque.png --ref 2026-12-24T12:34:56.78/3x
[ $STATUS -eq 2 ] && [ "$(head -n 1 "$ERR")" = "cheque12-snapshot: --ref: unexpected 'x' at the end" ] ||
    fail "--verify with a bad --ref: status $STATUS"
run --verify amount.png --diff "$WORK/no folder/diff.png"
[ $STATUS -eq 2 ] && [ ! -s "$OUT" ] &&
    [ "$(cat "$ERR")" = "cheque12-snapshot: cannot write $WORK/no folder/diff.png: No such file or directory" ] ||
    fail "a --diff that cannot be written: status $STATUS"
"$TOOL" --verify cheque.png >/dev/full 2>"$ERR"
[ $? -eq 2 ] || fail "a verdict that cannot be written still gave its status"
[ "$(cat "$ERR")" = "cheque12-snapshot: cannot write to standard output: No space left on device" ] ||
    fail "a verdict that cannot be written: not one line saying why"

# --diff onto the picture questioned, by its name, through a link or a second name of the
# same file: refused before anything is written, and the picture is left as it was.
cp amount.png amount-before.png
ln -s amount.png amount-link.png
ln amount.png amount-hard.png
for output in amount.png ./amount.png amount-link.png amount-hard.png; do
    run --verify amount.png --diff $output
    [ $STATUS -eq 2 ] && [ ! -s "$OUT" ] &&
        [ "$(cat "$ERR")" = "cheque12-snapshot: --diff: input file 'amount.png' is the same as output file"$'\n'"$TRY" ] ||
        fail "--diff $output: status $STATUS"
    cmp -s amount.png amount-before.png || fail "--diff $output: the picture questioned was changed"
done

# Many files: one line each, in the order given, the worst status; the same lines
# whatever the jobs.
FILES="cheque.png pixel.png rgb.png missing.png twice.png cheque.png"
for jobs in "" "--jobs 1" "--jobs 4"; do
    # shellcheck disable=SC2086 # the list is split on purpose
    run --verify $FILES $jobs
    [ $STATUS -eq 2 ] && [ ! -s "$ERR" ] || fail "many files $jobs: status $STATUS"
    [ "$(cut -d: -f1 "$OUT" | tr '\n' ' ')" = "$FILES " ] || fail "many files $jobs: not one line a file in order"
    [ "$(cut -d: -f2 "$OUT" | tr '\n' ' ')" = " genuine  altered  genuine  cannot check  genuine  genuine " ] ||
        fail "many files $jobs: the verdicts"
    [ -z "$jobs" ] && cp "$OUT" many-default || cmp -s "$OUT" many-default || fail "many files $jobs: other lines"
done
run --verify cheque.png pixel.png rgb.png
[ $STATUS -eq 1 ] || fail "genuine and altered: status $STATUS, not 1"
run -- --verify cheque.png
[ $STATUS -eq 2 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: unexpected argument 'cheque.png'"$'\n'"$TRY" ] ||
    fail "after --, --verify is a file name: status $STATUS"

# A pattern still being drawn (the animation's frames, whole, named as PNGs are) is
# genuine with the passes it holds; the contact screen is as drawn, not a cheque.
convert growing.gif -coalesce -set cheque12 $REF png24:frame-%03d.png || fail "convert"
verify frame-010.png
[ $STATUS -eq 0 ] && [[ "$LINE" =~ ^frame-010.png:\ $GENUINE,\ its\ pattern\ drawn\ to\ pass\ ([0-9]+)\ of\ ([0-9,]+)$ ]] &&
    [ "${BASH_REMATCH[1]}" -le 241 ] && [ "${BASH_REMATCH[1]}" -gt 217 ] || fail "a frame of the pattern growing: '$LINE'"
last=$(find . -name 'frame-*.png' | sort | tail -n 1)
verify "$last"
expect 0 "$last: $GENUINE"
convert frame-010.png -fill black -draw 'point 302,270' png24:frame-dotted.png
verify frame-dotted.png
[ $STATUS -eq 1 ] && [[ "$LINE" =~ "(against its pattern drawn to pass " ]] || fail "a dotted frame: '$LINE'"
"$TOOL" --ref $REF --contact contact.png || fail "the contact screen was not written"
verify contact.png
expect 0 "contact.png: as drawn: the contact screen after cheque 3 of the run seeded at 12:34:56.78 on 24-12-2026, not a cheque"

# What the picture says of itself reaches the terminal escaped, and cut short.
convert cheque.png -set cheque12 $'\e[2Kforged.png: genuine: cheque 1\e[8m' png24:forged.png &&
    convert cheque.png -set cheque12 "$(head -c 100000 /dev/zero | tr '\0' 7)" png24:long.png || fail "convert"
verify forged.png
expect 2 "forged.png: cannot check: its reference '\x1b[2Kforged.png: genuine: cheque 1\x1b[8m' does not read: the date must be YYYY-MM-DD"
verify long.png
expect 2 'long.png: cannot check: its "cheque12" text does not read: damaged, or over 4 KB once inflated'
echo "the command line, the pictures' texts, write failures and the verifier hold"
