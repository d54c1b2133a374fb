#!/usr/bin/env bash
# A result file made while the run goes on is no input file, even where the
# file system gives it the number of an input file deleted meanwhile. The
# run is held at the lock of its directory, after it has read its input
# files; then the values file is deleted and a new KORVANEX.ARI made in its
# place, which many file systems put on the freed inode. The run must write
# every result file as usual, and end with status 0.
set -u
binary=$(realpath "$1")
examples=$(realpath "$2")
command -v flock >/dev/null 2>&1 || { echo "flock is not installed; skipping"; exit 77; }
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

d=$scratch/work
mkdir "$d"
cp "$examples/KORVANEX.DAT" "$examples/KORVANEX.WRT" "$d/"
values_inode=$(stat -c %i "$d/KORVANEX.WRT")

exec 9<"$d"
flock -x 9
(cd "$d" && exec "$binary" </dev/null >"$scratch/out" 2>"$scratch/err") &
run=$!
# The report ends with the sum line; then the run waits for the directory.
for _ in $(seq 1 200); do
  grep -q 'Normale Summe' "$scratch/out" 2>/dev/null && break
  sleep 0.05
done
grep -q 'Normale Summe' "$scratch/out" || fail "the run did not reach its result files"
rm "$d/KORVANEX.WRT"
printf '1\r\n' >"$d/KORVANEX.ARI"
new_inode=$(stat -c %i "$d/KORVANEX.ARI")
flock -u 9
exec 9<&-
wait $run
status=$?

[ "$status" = 0 ] || fail "status $status, expected 0; standard error: $(cat "$scratch/err")"
[ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
[ "$(cat "$d/KORVANEX.ARI")" = $'25\r' ] || fail "KORVANEX.ARI holds '$(cat "$d/KORVANEX.ARI" 2>/dev/null)'"
[ "$(cat "$d/KORVANEX.SUM")" = $' 10 \r' ] || fail "KORVANEX.SUM holds '$(cat "$d/KORVANEX.SUM" 2>/dev/null)'"
if [ "$new_inode" = "$values_inode" ]; then
  fail "the new KORVANEX.ARI took the number of the values file, still open in the run"
fi

[ "$failures" = 0 ] || exit 1
echo "a file made on a freed inode is no input file: passed"
