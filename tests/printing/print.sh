#!/usr/bin/env bash
# The snapshot tool's --print and --new-key on the real binary: the PDF as Ghostscript and
# poppler render it and the PNG, each with its code read back by zbarimg; the picture's
# pixels found exactly in the PNG at 300 and 600 dpi; reprints of a picture; signed codes,
# and --verify --trust on screenshots (captures of signed prints are the paper tests');
# and every mistake and bad input one line and its status, nothing written.
#   print.sh SNAPSHOT_TOOL RASTER_CHECK [CHECKS_CAPTURES: yes or no]
set -u
source "$(dirname "$0")/../scripts/checks.sh"
TOOL=$1 RASTER_CHECK=$2 CHECKS_CAPTURES=${3:-yes}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cheque12-print.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
OUT=$WORK/stdout ERR=$WORK/stderr
cd "$WORK" || exit 1
fail() { echo "FAIL: $*" >&2; echo "--- stdout" >&2; cat "$OUT" >&2; echo "--- stderr" >&2; cat "$ERR" >&2; exit 1; }
need_tools "packages zbar-tools ghostscript poppler-utils imagemagick" zbarimg gs pdftoppm convert-im6.q16

run() {
    "$TOOL" "$@" >"$OUT" 2>"$ERR"
    STATUS=$?
}
# The text of the one QR code in a picture.
code_in() {
    zbarimg --quiet --raw -Sdisable -Sqrcode.enable "$1" 2>/dev/null
}

run --help
[ $STATUS -eq 0 ] || fail "--help: status $STATUS"
for option in --print --picture --link --sign --dpi --paper --new-key --trust; do
    grep -q -- "$option" "$OUT" || fail "--help does not mention $option"
done

REF=2026-12-24T12:34:56.78/3
BASE=https://example.org/cheque12/

# The PDF: one page of the paper's size, rendered by both, the code read back.
for paper in a4 letter; do
    run --print --ref $REF --paper $paper cheque.pdf
    [ $STATUS -eq 0 ] && [ ! -s "$ERR" ] || fail "--print --paper $paper cheque.pdf: status $STATUS"
    pdfinfo cheque.pdf >"$OUT" 2>&1 || fail "pdfinfo cannot read the PDF"
    grep -q '^Pages: *1$' "$OUT" || fail "the PDF is not one page"
    case $paper in
    a4) size='595.276 x 841.89 pts' ;;
    letter) size='612 x 792 pts' ;;
    esac
    grep -q "^Page size: *$size" "$OUT" || fail "the $paper PDF's page is not $size"
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r300 -sOutputFile=gs.png cheque.pdf >"$OUT" 2>"$ERR" ||
        fail "Ghostscript cannot render the $paper PDF"
    [ "$(code_in gs.png)" = "$REF" ] || fail "zbarimg reads '$(code_in gs.png)' from Ghostscript's $paper page"
    pdftoppm -r 200 -png -singlefile cheque.pdf poppler >"$OUT" 2>"$ERR" || fail "pdftoppm cannot render the PDF"
    [ "$(code_in poppler.png)" = "$REF" ] || fail "zbarimg reads '$(code_in poppler.png)' from poppler's $paper page"
done
# The picture is drawn unsmoothed: the renderers' rasters hold each picture pixel's own
# colour over its square, where smoothing would blend it with its neighbours'.
run --ref $REF screen.png
[ $STATUS -eq 0 ] || fail "the screen picture: status $STATUS"
run --print --ref $REF cheque.pdf
for dpi in 300 600; do
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r$dpi -sOutputFile=gs.png cheque.pdf || fail "gs at $dpi dpi"
    "$RASTER_CHECK" gs.png screen.png $dpi a4 >"$OUT" 2>"$ERR" ||
        fail "Ghostscript's page at $dpi dpi does not hold the picture's pixels"
done
# Poppler smooths any image it enlarges less than four times, whatever the PDF asks: from
# 339 dpi up it draws the picture pixels as squares.
pdftoppm -r 600 -png -singlefile cheque.pdf poppler || fail "pdftoppm at 600 dpi"
"$RASTER_CHECK" poppler.png screen.png 600 a4 >"$OUT" 2>"$ERR" || fail "poppler's page does not hold the picture's pixels"
# Its smoothed pages are as sharp as a capture can be: checked as captures, genuine. Each
# of these cheques has a tile of dense reds, which the smoothing leaves lighter than the
# reds over the rest of the face.
for ref in 2026-12-24T12:34:56.78/1 2026-12-24T12:00:00.00/2; do
    [ "$CHECKS_CAPTURES" = yes ] || break
    run --print --ref $ref smoothed.pdf
    [ $STATUS -eq 0 ] || fail "--print --ref $ref smoothed.pdf: status $STATUS"
    for dpi in 150 200; do
        pdftoppm -r $dpi -png -singlefile smoothed.pdf smoothed || fail "pdftoppm at $dpi dpi"
        run --verify smoothed.png
        [ $STATUS -eq 0 ] && grep -q '^smoothed.png: genuine: ' "$OUT" || fail "poppler's $dpi dpi page of $ref: status $STATUS"
    done
done

# The PNG, at 300 and 600 dpi, on both papers: the picture's pixels exactly, the code read
# back, the resolution in its pHYs chunk.
for case in "300 a4" "600 letter" "150 a4"; do
    read -r dpi paper <<<"$case"
    run --print --ref $REF --dpi "$dpi" --paper "$paper" page.png
    [ $STATUS -eq 0 ] && [ ! -s "$ERR" ] || fail "--print --dpi $dpi: status $STATUS"
    if [ "$dpi" != 150 ]; then
        "$RASTER_CHECK" page.png screen.png "$dpi" "$paper" >"$OUT" 2>"$ERR" ||
            fail "at $dpi dpi on $paper the picture's pixels are not all there"
    fi
    [ "$(code_in page.png)" = "$REF" ] || fail "zbarimg reads '$(code_in page.png)' from the $dpi dpi PNG"
    said=$(identify -format '%x' -units PixelsPerInch page.png)
    [ "$(printf '%.0f' "$said")" = "$dpi" ] || fail "the $dpi dpi PNG says $said dpi"
done

# --link: the code holds an address a camera opens at this cheque, in the PDF and the PNG.
for output in linked.pdf linked.png; do
    run --print --ref $REF --link $BASE $output
    [ $STATUS -eq 0 ] || fail "--link $output: status $STATUS"
    picture=$output
    if [ "$output" = linked.pdf ]; then
        gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r300 -sOutputFile=linked-pdf.png linked.pdf || fail "gs"
        picture=linked-pdf.png
    fi
    [ "$(code_in $picture)" = "$BASE#$REF" ] || fail "--link: the code in $output holds '$(code_in $picture)'"
done

# --picture: a reprint prints the picture's own pixels, altered or not, and the cheque its
# text names; --ref names another.
convert-im6.q16 screen.png -fill 'rgb(0,0,0)' -draw 'rectangle 300,300 305,303' -define png:color-type=6 altered.png
run --print --picture altered.png --dpi 300 reprint.png
[ $STATUS -eq 0 ] || fail "--picture altered.png: status $STATUS"
"$RASTER_CHECK" reprint.png altered.png 300 a4 >"$OUT" 2>"$ERR" || fail "the reprint is not the altered picture"
[ "$(code_in reprint.png)" = "$REF" ] || fail "the reprint's code holds '$(code_in reprint.png)'"
run --print --picture altered.png --ref 2026-12-24T12:34:56.78/4 claimed.png
[ $STATUS -eq 0 ] && [ "$(code_in claimed.png)" = "2026-12-24T12:34:56.78/4" ] ||
    fail "--picture with --ref: status $STATUS, code '$(code_in claimed.png)'"
convert-im6.q16 screen.png -strip nameless.png
run --print --picture nameless.png --ref $REF nameless-print.png
[ $STATUS -eq 0 ] || fail "--picture nameless.png --ref: status $STATUS"

# Signed codes: a new key, its files, and the signature in the code.
run --new-key bank.key
[ $STATUS -eq 0 ] || fail "--new-key: status $STATUS"
[ "$(stat -c %a bank.key)" = 600 ] || fail "the signing key's mode is $(stat -c %a bank.key)"
read -r tag id key <bank.key.pub
[ "$tag" = cheque12-public-key ] && [[ $id =~ ^[A-Za-z0-9_-]{8}$ ]] && [[ $key =~ ^[A-Za-z0-9_-]{43}$ ]] ||
    fail "bank.key.pub is not one line 'cheque12-public-key KEYID KEY': $(cat bank.key.pub)"
[ "$(wc -l <bank.key.pub)" = 1 ] || fail "bank.key.pub is not one line"
grep -qF -- "$id" "$OUT" || fail "--new-key does not say the key id"
cp bank.key.pub before.pub
run --new-key bank.key
[ $STATUS -eq 1 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: cannot write bank.key: it is there already" ] ||
    fail "--new-key over a key: status $STATUS"
cmp -s bank.key.pub before.pub || fail "--new-key replaced the public key"
touch lone.key.pub
run --new-key lone.key
[ $STATUS -eq 1 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: cannot write lone.key.pub: it is there already" ] &&
    [ ! -e lone.key ] || fail "--new-key beside a public key: status $STATUS, or a key was left"

run --print --ref $REF --link $BASE --sign bank.key signed.png
[ $STATUS -eq 0 ] || fail "--sign: status $STATUS"
signed=$(code_in signed.png)
[[ $signed =~ ^${BASE}#${REF}~${id}~[A-Za-z0-9_-]{86}$ ]] || fail "--sign: the code holds '$signed'"
run --print --ref $REF --sign bank.key signed.pdf
[ $STATUS -eq 0 ] || fail "--sign into a PDF: status $STATUS"

# --verify --trust on an exact screenshot, which holds no code: only a signature given with
# --ref, REF~KEYID~SIGNATURE, is checked. One line on stdout, and its status.
run --new-key other.key
other=$(cut -d' ' -f2 other.key.pub)
code=${signed#*#}
# The signature with one byte changed, and spelt again.
tampered=$REF~$id~$(printf '%s' "${code##*~}" | tr -- '-_' '+/' | sed 's/$/==/' | base64 -d 2>/dev/null |
    perl -0777 -pe 'substr($_, 10, 1) ^= "\x01"' | base64 -w0 | tr -- '+/' '-_' | tr -d '=')
[ "${#tampered}" = "${#code}" ] && [ "$tampered" != "$code" ] || fail "the tampered code: '$tampered'"
GENUINE="genuine: cheque 3 of the run seeded at 12:34:56.78 on 24-12-2026"
while IFS='|' read -r arguments status line; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    eval "run --verify screen.png $arguments"
    [ $STATUS -eq "$status" ] && [ "$(cat "$OUT")" = "screen.png: $(eval echo "\"$line\"")" ] && [ ! -s "$ERR" ] ||
        fail "--verify screen.png $arguments: status $STATUS, not $status '$line'"
done <<'CASES'
--trust bank.key.pub|2|cannot check: not signed
--trust bank.key.pub --ref $REF|2|cannot check: not signed
--ref $code|0|$GENUINE signed by $id (not checked)
--ref $code --trust bank.key.pub|0|$GENUINE signed by $id
--ref $code --trust other.key.pub --trust bank.key.pub|0|$GENUINE signed by $id
--ref $code --trust other.key.pub|1|altered: the signature is by $id, a key not trusted
--ref $tampered --trust bank.key.pub|1|altered: the signature does not match
CASES
# A --trust file that is no public key: one line naming it, status 2, no verdict.
printf 'cheque12-public-key %s %s\n' "$other" "$(cut -d' ' -f3 bank.key.pub)" >mixed.pub
printf 'a note, not a key\n' >notes.pub
while IFS='|' read -r file line; do
    run --verify screen.png --trust bank.key.pub --trust "$file"
    [ $STATUS -eq 2 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: $file: $line" ] && [ ! -s "$OUT" ] ||
        fail "--trust $file: status $STATUS, not the one line '$line'"
done <<'CASES'
missing.pub|No such file or directory
bank.key|not a cheque12 public key (it is a signing key)
notes.pub|not a cheque12 public key
mixed.pub|not a cheque12 public key (its id is not its key's)
CASES

# Mistakes on the command line: one line naming the option, the pointer to --help, status 2.
TRY="Try 'cheque12-snapshot --help' for more information."
while IFS='|' read -r arguments line; do
    rm -f out.png out.pdf
    # shellcheck disable=SC2086 # the arguments are split on purpose
    eval "run $arguments"
    [ $STATUS -eq 2 ] || fail "$arguments: status $STATUS, not 2"
    [ "$(head -n 1 "$ERR")" = "cheque12-snapshot: $line" ] || fail "$arguments: first line is not '$line'"
    [ "$(tail -n +2 "$ERR")" = "$TRY" ] || fail "$arguments: not one line and '$TRY'"
    [ ! -e out.png ] && [ ! -e out.pdf ] || fail "$arguments: a file was written"
done <<'CASES'
--print --dpi 149 out.png|--dpi: '149' is not from 150 to 1200
--print --dpi 1201 out.png|--dpi: '1201' is not from 150 to 1200
--print --dpi 300dpi out.png|--dpi: '300dpi' is not a whole number from 150 to 1200
--print --dpi out.png|--dpi: 'out.png' is not a whole number from 150 to 1200
--print --dpi 300 out.pdf|--dpi: a PDF has no resolution of its own (--dpi is for a PNG)
--print --paper a5 out.png|--paper: 'a5' is not a paper size: a4 or letter
--print --ref 2026-13-01T00:00:00/1 out.png|--ref: the month must be 01 to 12
--print --link 'https://example.org/a b' out.png|--link: the address must be printable ASCII without blanks
--print --link https://example.org/#x out.png|--link: the address may not hold '#'
--print --link '' out.png|--link needs a value
--print --paper a4 --paper a4 out.png|--paper is given twice
--print --contact out.png|--print takes only --ref, --picture, --link, --sign, --dpi and --paper, not '--contact'
--print out.png out.pdf|unexpected argument 'out.pdf'
--print|--print: no output file given
--print --new-key k out.png|--print and --new-key are two different things: give one
--new-key|--new-key needs a value
--new-key k --ref 2026-12-24T12:00:00/1|--new-key takes only the key file's name
--trust k.pub out.png|--trust goes with --verify
--ref 2026-12-24T12:00:00.00/1~AAAAAAAA out.png|--ref: a signed code has three parts, REF~KEYID~SIGNATURE
--verify out.png --ref 2026-12-24T12:00:00.00/1~AAAA~AAAA|--ref: the code's key id must be 8 base64url characters
--verify out.png --ref 2026-12-24T12:00:00.00/1~AAAAAAAA~AAAA|--ref: the code's signature must be 64 bytes in base64url
--verify out.png --ref x#2026-12-24T12:00:00.00/1~A~A|--ref: the date must be YYYY-MM-DD
--ref $code out.png|--ref: a signature goes with --verify
--verify out.png --ref 2026-12-24T12:00:00.00/1~AAAAAAAA~AAAA#x|--ref: give REF~KEYID~SIGNATURE, without the address
CASES

# Bad input: one line, status 2, nothing written.
printf 'not a picture\n' >text.png
convert-im6.q16 screen.png -modulate 90 dimmed.png
convert-im6.q16 -size 320x240 xc:gray small.png
printf 'cheque12-signing-key AAAAAAAA AAAA\n' >notakey.key
chmod 600 notakey.key
cp text.png text.key
chmod 600 text.key
cp bank.key shared.key
chmod 640 shared.key
cp bank.key.pub public.key
chmod 600 public.key
while IFS='|' read -r arguments line; do
    rm -f out.png
    # shellcheck disable=SC2086 # the arguments are split on purpose
    eval "run $arguments out.png"
    [ $STATUS -eq 2 ] || fail "$arguments: status $STATUS, not 2"
    [ "$(cat "$ERR")" = "cheque12-snapshot: $line" ] || fail "$arguments: not the one line '$line'"
    [ ! -e out.png ] || fail "$arguments: a file was written"
done <<'CASES'
--print --picture missing.png|missing.png: cannot print it: No such file or directory
--print --picture text.png|text.png: cannot print it: not a PNG file
--print --picture small.png|small.png: cannot print it: 320 x 240 is not the screen's 640 x 480, nor a whole multiple of it up to 16 times
--print --picture nameless.png|nameless.png: the picture names no cheque (no "cheque12" text): give --ref
--print --picture dimmed.png|dimmed.png: not a cheque12 picture: the pixel at (28, 186) is none of the program's colours
--print --sign missing.key|missing.key: No such file or directory
--print --sign shared.key|shared.key: its group or others may use it (mode 0640): a signing key must be its owner's alone (chmod 600)
--print --sign notakey.key|notakey.key: not a cheque12 signing key (the key is not 32 bytes in base64url)
--print --sign public.key|public.key: not a cheque12 signing key (it is a public key)
--print --sign text.key|text.key: not a cheque12 signing key
CASES

# A file that cannot be written: one line, status 1, nothing left behind.
run --print --ref $REF missing-folder/out.pdf
[ $STATUS -eq 1 ] && [ "$(cat "$ERR")" = "cheque12-snapshot: cannot write missing-folder/out.pdf: No such file or directory" ] ||
    fail "into a missing folder: status $STATUS"
echo "print: all passed"
