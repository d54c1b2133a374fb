#!/usr/bin/env bash
# korvanex on input files of nothing but NUL bytes, made sparse with
# truncate so that they take no room: a values file of 32 GiB and a totals
# file of 2 GiB. NUL bytes count toward the length of their line, so each
# run ends after its first 32 KiB with error 5 and its message line,
# instead of reading the whole file. The limit of 10 s is far above the
# expected time (milliseconds) and only catches a run that reads it all.
set -u
binary=$(realpath "$1")
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# "Unzulässiger Funktionsaufruf" in code page 437, as a redirected run
# writes it.
message=$'Unzul\x84ssiger Funktionsaufruf in Zeile Keine Zeilennummer in Modul KORVANEX an Adresse '

# run NAME FILE: runs korvanex in $scratch/NAME, which the caller has filled,
# and checks that it ends with error 5 within the limit.
run() {
  local d=$scratch/$1 start end status last
  start=$(date +%s%N)
  (cd "$d" && exec timeout 10 "$binary" </dev/null >"$scratch/$1.out" 2>"$scratch/$1.err")
  status=$?
  end=$(date +%s%N)
  echo "$1: status $status after $(((end - start) / 1000000)) ms"
  [ "$status" != 124 ] || { fail "$1: still reading after 10 s"; return; }
  [ "$status" = 5 ] || fail "$1: status $status, expected 5"
  last=$(tail -n 1 "$scratch/$1.out" | tr -d '\r')
  [[ $last == "$message"[0-9A-F][0-9A-F][0-9A-F][0-9A-F]:[0-9A-F][0-9A-F][0-9A-F][0-9A-F] ]] ||
    fail "$1: last line '$last'"
  [ "$(cat "$scratch/$1.err")" = "korvanex: $2:1: line longer than 32,766 bytes" ] ||
    fail "$1: standard error: $(cat "$scratch/$1.err")"
}

mkdir "$scratch/values"
truncate -s 32G "$scratch/values/KORVANEX.WRT" || fail "cannot make a sparse file of 32 GiB"
run values KORVANEX.WRT

mkdir "$scratch/totals"
truncate -s 2G "$scratch/totals/KORVANEX.DAT" || fail "cannot make a sparse file of 2 GiB"
printf '1\r\n2\r\n' >"$scratch/totals/KORVANEX.WRT"
run totals KORVANEX.DAT
# The run ends at the totals file: no result file is written.
[ -z "$(cd "$scratch/totals" && ls | grep -v -x -e KORVANEX.DAT -e KORVANEX.WRT)" ] ||
  fail "totals: result files written"

[ "$failures" = 0 ] || exit 1
echo "all NUL file cases passed"
