#!/usr/bin/env bash
# --compare and --outliers under a shell: the second file read from where
# the values are not (standard input, or a file counted from the starting
# directory under -C, with the findings and limits of the values file),
# and every way they are refused, with the status and the one line on
# standard error; a refused command line touches no file, and too few
# values end the run before any result file is written.
set -u
binary=$(realpath "$1")
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf '1\r\n2\r\n3\r\n4\r\n' >"$scratch/values"
printf '2\n3\n4\n5\n' >"$scratch/four.txt"
printf '7\n' >"$scratch/one.txt"
: >"$scratch/empty.txt"
printf '5\n' >"$scratch/single"

# arguments | values file | status | the line on standard error
refusals=(
  "--confidence=79.9 --compare=four.txt|values|2|korvanex: '--confidence' takes a level in percent from 80 to 99.9, not '79.9'"
  "--confidence=99.91 --compare=four.txt|values|2|korvanex: '--confidence' takes a level in percent from 80 to 99.9, not '99.91'"
  "--confidence=-95 --compare=four.txt|values|2|korvanex: '--confidence' takes a level in percent from 80 to 99.9, not '-95'"
  "--confidence=95|values|2|korvanex: '--confidence' sets the comparison of '--compare=FILE'; give one"
  "--pooled|values|2|korvanex: '--pooled' sets the comparison of '--compare=FILE'; give one"
  "--values=- --compare=-|values|2|korvanex: '--values=-' and '--compare=-' cannot both read standard input"
  "--compare=- -|values|2|korvanex: the operand '-' and '--compare=-' cannot both read standard input"
  "-q --compare=four.txt|values|2|korvanex: '-q' prints nothing on standard output, where '--compare' asks for a comparison; leave out one of them"
  "-q --outliers|values|2|korvanex: '-q' prints nothing on standard output, where '--outliers' asks for the outliers; leave out one of them"
  "--compare=|values|2|korvanex: an empty file name for '--compare'"
  "--compare|values|2|korvanex: option '--compare' needs a file name"
  "--confidence|values|2|korvanex: option '--confidence' needs a level in percent"
  "--compare=missing.txt|values|53|korvanex: missing.txt: No such file or directory"
  "--compare=one.txt|values|65|korvanex: one.txt: one value to compare; --compare needs two or more"
  "--compare=empty.txt|values|65|korvanex: empty.txt: no value to compare; --compare needs two or more"
  "--compare=four.txt|single|65|korvanex: KORVANEX.WRT: one value to compare; --compare needs two or more"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r args values status message <<<"$entry"
  rm -rf "$scratch/run" && mkdir "$scratch/run"
  cp "$scratch/$values" "$scratch/run/KORVANEX.WRT"
  cp "$scratch"/*.txt "$scratch/run/"
  read -ra argv <<<"$args"
  (cd "$scratch/run" && "$binary" "${argv[@]}" </dev/null >"$scratch/out" 2>"$scratch/err")
  got=$?
  [ "$got" = "$status" ] || fail "$args: status $got, expected $status"
  [ "$(head -n 1 "$scratch/err")" = "$message" ] || fail "$args: standard error '$(head -n 1 "$scratch/err")'"
  [ -e "$scratch/run/KORVANEX.ARI" ] && fail "$args: a result file was written"
  if [ "$status" = 2 ]; then
    [ -s "$scratch/out" ] && fail "$args: a report"
    [ -e "$scratch/run/KORVANEX.DAT" ] && fail "$args: KORVANEX.DAT was made"
  fi
done
for level in 80 080 99.9 99.90 99.90000000000000000001 .999e2 100; do
  (cd "$scratch" && "$binary" --no-result-files --compare=four.txt --confidence=$level \
     --values=values </dev/null >"$scratch/out" 2>&1)
  got=$?
  case $level in
    .999e2 | 99.90000000000000000001 | 100) [ "$got" = 2 ] || fail "--confidence=$level: status $got, expected 2" ;;
    *) [ "$got" = 0 ] || fail "--confidence=$level: status $got: $(cat "$scratch/out")" ;;
  esac
done

# The second file from standard input, the values from their file; and
# under -C from the starting directory, with the decimal comma of the run
# and its findings named by the second file.
mkdir "$scratch/pipe" "$scratch/elsewhere"
cp "$scratch/values" "$scratch/pipe/KORVANEX.WRT"
(cd "$scratch/pipe" && printf '2\n3\n4\n5\n' | "$binary" --compare=- --format=json >"$scratch/pipe.json")
[ "$?" = 0 ] || fail "--compare=-: status $?"
grep -q '"file": "standard input", "count": 4' "$scratch/pipe.json" || fail "--compare=-: not the second sample"
printf '2,5\n3,5\nzwei\n' >"$scratch/commas.txt"
(cd "$scratch" && "$binary" -C elsewhere --values=values --compare=commas.txt --decimal-comma \
   --no-result-files --format=json </dev/null >"$scratch/commas.json" 2>"$scratch/commas.err")
[ "$?" = 0 ] || fail "-C with --compare: status $?: $(cat "$scratch/commas.err")"
grep -q '"file": "commas.txt", "count": 3, "min": 0, "max": 3.5' "$scratch/commas.json" ||
  fail "--compare with --decimal-comma: $(grep -o '"samples".*' "$scratch/commas.json" | head -c 300)"
grep -q "^korvanex: commas.txt:3: 'zwei' holds no number; read as 0" "$scratch/commas.err" ||
  fail "--compare: the finding does not name the second file: $(cat "$scratch/commas.err")"
seq 1 16384 >"$scratch/long.txt"
(cd "$scratch" && "$binary" --values=values --compare=long.txt --no-result-files </dev/null \
   >/dev/null 2>"$scratch/long.err")
got=$?
[ "$got" = 9 ] || fail "--compare of 16,384 values: status $got, expected 9"
grep -qx 'korvanex: long.txt:16384: more than 16,383 values' "$scratch/long.err" ||
  fail "--compare of 16,384 values: $(cat "$scratch/long.err")"

# A selection of the values is a selection of the second file too: its
# header must name the field, and the limit counts the values it keeps.
printf 'a,b\n1,2\n3,4\n' >"$scratch/fields.csv"
printf 'a,c\n5,6\n7,8\n' >"$scratch/other.csv"
(cd "$scratch" && "$binary" --no-result-files --field=b --compare=other.csv fields.csv </dev/null \
   >/dev/null 2>"$scratch/field.err")
got=$?
[ "$got" = 2 ] || fail "--compare without the field: status $got, expected 2"
[ "$(head -n 1 "$scratch/field.err")" = "korvanex: other.csv:1: no field is named 'b'; the header names 'a', 'c'" ] ||
  fail "--compare without the field: $(cat "$scratch/field.err")"
(echo Wert; seq 1 16384) >"$scratch/long-with-a-header.txt"
(cd "$scratch" && "$binary" --values=values --compare=long-with-a-header.txt --skip-invalid \
   --no-result-files </dev/null >/dev/null 2>"$scratch/long.err")
got=$?
[ "$got" = 9 ] || fail "--compare --skip-invalid of 16,384 values: status $got, expected 9"
grep -qx 'korvanex: long-with-a-header.txt:16385: more than 16,383 values' "$scratch/long.err" ||
  fail "--compare --skip-invalid of 16,384 values: $(cat "$scratch/long.err")"

[ "$failures" = 0 ] || exit 1
echo "--compare and --outliers under a shell: passed"
