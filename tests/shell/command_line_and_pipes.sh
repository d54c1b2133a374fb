#!/usr/bin/env bash
# korvanex as a shell runs it: options, operands, a reader that closes the
# pipe early and a report that cannot be written. Each case checks the
# output, the status and the files left in the directory it ran in.
set -u
binary=$(realpath "$1")
examples=$(realpath "$2")
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The fifteen result files of the worked example: name|content before CR LF.
check_worked_results() {  # directory, case
  local name value
  while IFS='|' read -r name value; do
    if [ "$(cat "$1/KORVANEX.$name" 2>/dev/null)" != "$value"$'\r' ]; then
      fail "$2: KORVANEX.$name holds '$(od -An -c "$1/KORVANEX.$name" 2>/dev/null)'"
    fi
  done <<'RESULTS'
ARI|25
GEO|23
HAR|22
QRA|22
QRB|28
QR1|19
QR2|25
QR3|31
STA|25
STB|25
STU|25
STV|25
ALL|25
ANZ| 4 
SUM| 10 
RESULTS
}
fresh() {  # a new empty directory; prints its path
  local d
  d=$(mktemp -d "$scratch/case.XXXX")
  echo "$d"
}
with_example() {
  local d
  d=$(fresh)
  cp "$examples/KORVANEX.DAT" "$examples/KORVANEX.WRT" "$d/"
  echo "$d"
}
expect_empty_dir() {  # directory, case
  [ -z "$(ls -A "$1")" ] || fail "$2: files left behind: $(ls -A "$1" | tr '\n' ' ')"
}

# --help and --version: text on standard output, status 0, no file.
for option in --help -h --hel --version; do
  d=$(fresh)
  (cd "$d" && "$binary" "$option" >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
  [ "$status" = 0 ] || fail "$option: status $status"
  [ -s "$scratch/err" ] && fail "$option: standard error: $(cat "$scratch/err")"
  expect_empty_dir "$d" "$option"
  case $option in
    --help | -h | --hel) grep -q '^Usage: korvanex \[OPTION\]\.\.\. \[FILE\]$' "$scratch/out" || fail "$option: no usage line"
            grep -q 'man korvanex' "$scratch/out" || fail "$option: no pointer to the manual" ;;
    --version) [ "$(cat "$scratch/out")" = "korvanex 1.04" ] ||
                 fail "--version printed '$(cat "$scratch/out")'" ;;
  esac
done

# A wrong command line: the reason on standard error and where to read
# more, nothing on standard output, status 2, no file.
while IFS='|' read -r args reason; do
  d=$(fresh)
  # shellcheck disable=SC2086
  (cd "$d" && "$binary" $args >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
  [ "$status" = 2 ] || fail "'$args': status $status"
  [ -s "$scratch/out" ] && fail "'$args': standard output: $(cat "$scratch/out")"
  [ "$(head -n 1 "$scratch/err")" = "korvanex: $reason" ] ||
    fail "'$args': first line of standard error: $(head -n 1 "$scratch/err")"
  [ "$(sed -n 2p "$scratch/err")" = "Try 'korvanex --help'." ] ||
    fail "'$args': second line of standard error: $(sed -n 2p "$scratch/err")"
  [ "$(wc -l <"$scratch/err")" = 2 ] || fail "'$args': more than two lines on standard error"
  expect_empty_dir "$d" "'$args'"
done <<'CASES'
a.txt b.txt|unexpected operand 'b.txt': the values come from one file
--values=a.txt b.txt|'--values' and the operand 'b.txt' both name the values file; give one of them
--field|option '--field' needs a field number or name
--field=0|'--field' counts the fields from 1, not '0'
--field=2 --delimiter=ab|'--delimiter' takes one character other than a quote, or tab, not 'ab'
--delimiter=;|'--delimiter' splits records into fields: give '--field' as well
--skip-invalid --strict|'--strict' ends the run at a line that '--skip-invalid' leaves out; leave out one of them
--frobnicate|unknown option '--frobnicate'
-x|unknown option '-x'
-C|option '-C' needs a directory
--directory|option '--directory' needs a directory
--total|option '--total' needs a number
--total=-1|'--total' takes a whole number of 0 or more, not '-1'
--total=2.5|'--total' takes a whole number of 0 or more, not '2.5'
-qx|unknown option '-x'
--frob=1|unknown option '--frob'
--p|option '--p' is ambiguous: --percentiles, --plot, --pooled
--c|option '--c' is ambiguous: --check, --clear-screen, --compare, --confidence
--e|option '--e' is ambiguous: --extra, --encoding
--format=xml|'--format' takes report, json or tsv, not 'xml'
--percentiles=50,101|'--percentiles' takes numbers from 0 to 100 with commas between, not '50,101'
--percentiles=0x10|'--percentiles' takes numbers from 0 to 100 with commas between, not '0x10'
--percentiles=0x1p6|'--percentiles' takes numbers from 0 to 100 with commas between, not '0x1p6'
--percentiles=1e1|'--percentiles' takes numbers from 0 to 100 with commas between, not '1e1'
--total=1000000000000000000000000000000000000000|'--total' 1000000000000000000000000000000000000000 is beyond the range of a single-precision number
-q --format=json|'-q' prints nothing on standard output, where '--format' asks for a document; leave out one of them
--format=report -q|'-q' prints nothing on standard output, where '--format' asks for the report; leave out one of them
-q --extra|'-q' prints nothing on standard output, where '--extra' asks for more lines of the report; leave out one of them
-q --plot|'-q' prints nothing on standard output, where '--plot' asks for a picture; leave out one of them
--percentiles=50 -q|'-q' prints nothing on standard output, where '--percentiles' asks for percentiles; leave out one of them
--plot --format=tsv|'--plot' draws in the report or the JSON document, not in --format=tsv
--lang=fr|'--lang' takes de or en, not 'fr'
--lang|option '--lang' needs a language
--encoding=latin1|'--encoding' takes utf-8 or cp437, not 'latin1'
--encoding|option '--encoding' needs an encoding
-q --lang=en|'-q' prints nothing on standard output, where '--lang' asks for the report in a language; leave out one of them
--lang=en --format=json|'--lang' chooses the language of the report, not of --format=json
--encoding=cp437 --format=tsv|'--encoding' chooses the encoding of the report; --format=tsv is always UTF-8
-q --encoding=utf-8|'-q' prints nothing on standard output, where '--encoding' asks for the report in an encoding; leave out one of them
--keep-screen -q|'-q' prints nothing on standard output, where '--keep-screen' asks for the report on a terminal; leave out one of them
-- a.txt b.txt|unexpected operand 'b.txt': the values come from one file
CASES

# -C DIR, --directory=DIR and their other spellings run in DIR and leave
# the current one alone.
for form in "-C" "-C=" "--directory=" "--dir=" "--directory"; do
  here=$(fresh)
  data=$(with_example)
  case $form in
    -C | --directory) set -- "$form" "$data" ;;
    -C=) set -- "-C$data" ;;
    *) set -- "$form$data" ;;
  esac
  (cd "$here" && "$binary" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
  [ "$status" = 0 ] || fail "$form DIR: status $status"
  [ -s "$scratch/err" ] && fail "$form DIR: standard error: $(cat "$scratch/err")"
  grep -q '^Normale Summe: 10 ' "$scratch/out" || fail "$form DIR: no complete report"
  expect_empty_dir "$here" "$form DIR"
  check_worked_results "$data" "$form DIR"
done

# A directory that does not exist: the reason on standard error, status 2.
here=$(fresh)
(cd "$here" && "$binary" -C "$scratch/missing" >"$scratch/out" 2>"$scratch/err" </dev/null)
status=$?
[ "$status" = 2 ] || fail "-C missing: status $status"
[ "$(cat "$scratch/err")" = "korvanex: $scratch/missing: No such file or directory" ] ||
  fail "-C missing: standard error: $(cat "$scratch/err")"
expect_empty_dir "$here" "-C missing"

# A reader that takes ten bytes and closes the pipe: every result file is
# written, and the status is that of the run.
d=$(with_example)
(cd "$d" && "$binary" 2>"$scratch/err" </dev/null | head -c 10 >"$scratch/out"; exit "${PIPESTATUS[0]}")
status=$?
[ "$status" = 0 ] || fail "| head -c 10: status $status"
[ "$(cat "$scratch/out")" = "Korvanex -" ] || fail "| head -c 10: read '$(cat "$scratch/out")'"
[ -s "$scratch/err" ] && fail "| head -c 10: standard error: $(cat "$scratch/err")"
check_worked_results "$d" "| head -c 10"

# A report that cannot be written (a full disk): every result file is
# written, then the run ends with error 61 and says why on standard error.
if [ -w /dev/full ]; then
  d=$(with_example)
  (cd "$d" && "$binary" >/dev/full 2>"$scratch/err" </dev/null)
  status=$?
  [ "$status" = 61 ] || fail "> /dev/full: status $status"
  [ "$(cat "$scratch/err")" = "korvanex: standard output: No space left on device" ] ||
    fail "> /dev/full: standard error: $(cat "$scratch/err")"
  check_worked_results "$d" "> /dev/full"
fi

# Both streams into one file: a message on standard error stands between
# the report lines as they were printed, after those before it.
d=$(fresh)
printf '10\r\n' >"$d/KORVANEX.DAT"
(cd "$d" && "$binary" >"$scratch/both" 2>&1 </dev/null)
status=$?
[ "$status" = 0 ] || fail "2>&1: status $status"
expected=$(printf 'Gesamtwerte: 10 \r\nkorvanex: KORVANEX.WRT: no such file; made it empty\nKeine Werte vorhanden.\r')
[ "$(tail -n 3 "$scratch/both")" = "$expected" ] || fail "2>&1: the report ends '$(tail -n 3 "$scratch/both" | od -An -c | tr -s ' ')'"

# Values given as standard input without - : the note on standard error
# says how to read them, also when no file is made; with - they are read.
d=$(fresh)
printf '1\n2\n' >"$scratch/data.txt"
(cd "$d" && "$binary" --no-result-files >"$scratch/out" 2>"$scratch/err" <"$scratch/data.txt")
[ "$(cat "$scratch/err")" = "korvanex: KORVANEX.WRT: no such file; to read the values from standard input, give - or --values=-" ] ||
  fail "< data.txt: standard error: $(cat "$scratch/err")"
(cd "$d" && "$binary" --no-result-files - >"$scratch/out" 2>"$scratch/err" <"$scratch/data.txt")
grep -q '^Messwerte: 2 ' "$scratch/out" || fail "- < data.txt: $(cat "$scratch/out")"
expect_empty_dir "$d" "- < data.txt"

[ "$failures" = 0 ] || exit 1
echo "all shell cases passed"
