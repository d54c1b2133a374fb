#!/usr/bin/env bash
# --format=json on every end-to-end case that runs without arguments: the
# document is valid by its schema and agrees with the case's report and
# result files, and the run leaves the files and the status the report's
# run leaves. --format=tsv gives a header and one row per statistic.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2/..")
python=/usr/bin/python3
[ -x "$python" ] && "$python" -c 'import jsonschema' 2>/dev/null ||
  { echo "python3-jsonschema is not installed; skipping"; exit 77; }
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

checked=0
for case_dir in "$source_dir"/tests/cases/*/; do
  name=$(basename "$case_dir")
  [ -f "$case_dir/args" ] || [ -f "$case_dir/stdin" ] && continue
  work=$scratch/$name
  mkdir -p "$work"
  [ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/"
  (cd "$work" && "$binary" --format=json </dev/null >"$scratch/$name.json" 2>/dev/null)
  status=$?
  expected=$(cat "$case_dir/status" 2>/dev/null || echo 0)
  [ "$status" = "$expected" ] || fail "$name: status $status, expected $expected"
  diff -r "$case_dir/out" "$work" >/dev/null || fail "$name: other files than the report's run"
  "$python" "$source_dir/tests/json_document_check.py" "$source_dir/docs/korvanex-document.schema.json" \
    "$scratch/$name.json" "$case_dir/stdout" "$work" "$expected" | sed "s/^/$name: /" |
    grep . && fail "$name: the document does not agree"
  checked=$((checked + 1))
done
[ "$checked" -gt 10 ] || fail "only $checked cases checked"

mkdir "$scratch/tsv"
cp "$2/KORVANEX.DAT" "$2/KORVANEX.WRT" "$scratch/tsv/"
(cd "$scratch/tsv" && "$binary" --format=tsv </dev/null >"$scratch/tsv.out")
[ "$(head -n 1 "$scratch/tsv.out")" = $'statistic\tvalue\ttext\tprojectedTotal\tresultFile' ] ||
  fail "tsv: header '$(head -n 1 "$scratch/tsv.out")'"
[ "$(grep -c . "$scratch/tsv.out")" = 14 ] || fail "tsv: not one row per statistic"
grep -qx $'arithmeticMean\t2.5\t2.5\t25\tKORVANEX.ARI' "$scratch/tsv.out" || fail "tsv: the mean's row"

[ "$failures" = 0 ] || exit 1
echo "$checked documents valid and in agreement; tsv as expected"
