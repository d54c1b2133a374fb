#!/usr/bin/env bash
# korvanex under a file size limit of 0 (ulimit -f 0): the first result file
# cannot take a byte. The write fails instead of the limit's signal ending
# the process, and the run ends as on a full disk: error 61, with the file's
# name and the system's reason on standard error. Every result file keeps
# its old line.
set -u
binary=$(realpath "$1")
examples=$(realpath "$2")
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

d=$scratch/work
mkdir "$d"
cp "$examples/KORVANEX.DAT" "$examples/KORVANEX.WRT" "$d/"
# The result files in their order, from the program's table of them.
read -r -a names <<<"${KORVANEX_RESULT_FILES:?the result file names, from the build}"
for name in "${names[@]}"; do
  printf 'alt\r\n' >"$d/$name"
done
# The limit holds for korvanex alone; standard error reaches the test
# through a pipe, which the limit does not touch, and the report goes to
# /dev/null.
err=$(cd "$d" && ulimit -f 0 && exec "$binary" </dev/null 2>&1 >/dev/null)
status=$?
xfsz=$((128 + $(kill -l XFSZ)))
[ "$status" != "$xfsz" ] || fail "the file size limit's signal ended the process"
[ "$status" = 61 ] || fail "status $status, expected 61"
[ "$err" = "korvanex: KORVANEX.ARI: File too large" ] || fail "standard error: '$err'"
for name in "${names[@]}"; do
  [ "$(cat "$d/$name")" = $'alt\r' ] || fail "$name lost its old line"
done

[ "$failures" = 0 ] || exit 1
echo "all file size limit cases passed"
