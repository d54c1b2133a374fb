#!/usr/bin/env bash
# korvanex --accurate on three million values under an address-space limit
# too small to hold them: the run ends with error 7 and its message line
# through the normal end of the run, standard error says how many values
# it held, and the result files keep their old line. Without the limit
# the same file runs.
set -u
binary=$(realpath "$1")
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$scratch/data"
awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "%d.%03d\n", i % 1000, i * 7919 % 1000 }' \
  >"$scratch/data/KORVANEX.WRT"
printf 'old\r\n' >"$scratch/data/KORVANEX.ARI"
cp -r "$scratch/data" "$scratch/free"
(cd "$scratch/free" && "$binary" --accurate </dev/null >"$scratch/free.out" 2>&1) ||
  fail "run without a limit: $(tail -n 2 "$scratch/free.out")"
grep -q '^Messwerte: 3000000 ' "$scratch/free.out" || fail "without a limit: not every value read"

(cd "$scratch/data" && ulimit -v 40000 && exec "$binary" --accurate </dev/null \
  >"$scratch/out" 2>"$scratch/err")
status=$?
[ "$status" = 7 ] || fail "status $status, expected 7: $(head -c 300 "$scratch/err")"
tail -n 1 "$scratch/out" | grep -q $'^Speicherkapazit\x84t reicht nicht aus' ||
  fail "no message line: $(tail -n 1 "$scratch/out")"
grep -qE '^korvanex: KORVANEX.WRT:[0-9]+: not enough memory to hold more than [0-9]+ values$' \
  "$scratch/err" || fail "standard error: $(cat "$scratch/err")"
held=$(sed -nE 's/.* than ([0-9]+) values$/\1/p' "$scratch/err")
[ "${held:-0}" -gt 100000 ] && [ "$held" -lt 3000000 ] || fail "held $held values"
cmp -s "$scratch/data/KORVANEX.ARI" <(printf 'old\r\n') || fail "KORVANEX.ARI was changed"
[ "$failures" = 0 ]
