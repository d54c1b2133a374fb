#!/usr/bin/env bash
# Values from a pipe and from a file named on the command line read as the
# same values in KORVANEX.WRT do: the same report, and no file touched with
# --no-result-files. A named file counts from the directory korvanex is
# started in, also with -C; more values than the array holds end the run
# as they do from the values file.
set -u
binary=$(realpath "$1")
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$scratch/file" "$scratch/pipe"
seq 1 16383 | sed 's/$/\r/' >"$scratch/file/KORVANEX.WRT"
(cd "$scratch/file" && "$binary" --no-result-files </dev/null >"$scratch/file.out" 2>&1)
(cd "$scratch/pipe" && seq 1 16383 | "$binary" --values=- --no-result-files >"$scratch/pipe.out" 2>&1)
status=$?
[ "$status" = 0 ] || fail "16,383 values from a pipe: status $status"
cmp -s "$scratch/file.out" "$scratch/pipe.out" || fail "16,383 values from a pipe: another report"
[ -z "$(ls -A "$scratch/pipe")" ] || fail "--no-result-files: files made: $(ls -A "$scratch/pipe")"

(cd "$scratch/pipe" && seq 1 16384 | "$binary" --values=- --no-result-files >"$scratch/more.out" 2>&1)
status=$?
[ "$status" = 9 ] || fail "16,384 values from a pipe: status $status, expected 9"
grep -qx 'korvanex: standard input:16384: more than 16,383 values; --accurate reads any number of values' "$scratch/more.out" ||
  fail "16,384 values from a pipe: standard error does not name the line"

# -C moves the run, not the file named on the command line.
mkdir "$scratch/run"
cp "$scratch/file/KORVANEX.WRT" "$scratch/values.txt"
(cd "$scratch" && "$binary" -C run --values=values.txt -q </dev/null >"$scratch/named.out" 2>&1)
status=$?
[ "$status" = 0 ] || fail "-C run --values=values.txt: status $status: $(cat "$scratch/named.out")"
[ "$(cat "$scratch/run/KORVANEX.ANZ")" = $' 16383 \r' ] ||
  fail "-C run --values=values.txt: KORVANEX.ANZ holds '$(cat "$scratch/run/KORVANEX.ANZ")'"
[ -e "$scratch/run/KORVANEX.WRT" ] && fail "-C run --values=values.txt: KORVANEX.WRT was made"

[ "$failures" = 0 ] || exit 1
echo "values from a pipe and a named file: passed"
