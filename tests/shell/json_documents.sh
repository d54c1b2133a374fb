#!/usr/bin/env bash
# --format=json on every end-to-end case that runs without arguments: the
# document is valid by its schema and agrees with the case's report and
# result files, and the run leaves the files and the status the report's
# run leaves. --format=tsv gives the same rows: a header, one row per
# statistic and one per statistic of others.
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
exactly=0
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
  "$python" "$source_dir/tests/json_accurate_check.py" "$scratch/$name.json" "$work" >"$scratch/exact" ||
    fail "$name: the accurate statistics against exact fractions: $(cat "$scratch/exact")"
  grep -qx "left out" "$scratch/exact" || exactly=$((exactly + 1))
  rm -rf "$work" && mkdir -p "$work"
  [ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/"
  (cd "$work" && "$binary" --format=tsv </dev/null >"$scratch/$name.tsv" 2>/dev/null)
  "$python" "$source_dir/tests/tsv_matches_json.py" "$scratch/$name.json" "$scratch/$name.tsv" |
    sed "s/^/$name: tsv: /" | grep . && fail "$name: the TSV document is not the JSON document's"
  checked=$((checked + 1))
done
[ "$checked" -gt 10 ] || fail "only $checked cases checked"

mkdir "$scratch/tsv"
cp "$2/KORVANEX.DAT" "$2/KORVANEX.WRT" "$scratch/tsv/"
(cd "$scratch/tsv" && "$binary" --format=tsv </dev/null >"$scratch/tsv.out")
[ "$(head -n 1 "$scratch/tsv.out")" = $'statistic\tvalue\ttext\tprojectedTotal\tresultFile\taccurate' ] ||
  fail "tsv: header '$(head -n 1 "$scratch/tsv.out")'"
[ "$(grep -vcE '^(others\.|inputs\.|status|error\.)' "$scratch/tsv.out")" = 16 ] ||
  fail "tsv: not one row per statistic"
[ "$(grep -c '^others\.' "$scratch/tsv.out")" = 11 ] || fail "tsv: not one row per statistic of others"
grep -qx $'arithmeticMean\t2.5\t2.5\t25\tKORVANEX.ARI\t2.5' "$scratch/tsv.out" || fail "tsv: the mean's row"
grep -qx $'sum\t10\t10\t\tKORVANEX.SUM\t10' "$scratch/tsv.out" || fail "tsv: the sum's row"
grep -qx $'status\t0\t\t\t\t' "$scratch/tsv.out" || fail "tsv: the status row"

# --plot: the bins of the document are the rows of the case's picture; the
# TSV document has no place for them, and says so.
plots=0
for case_dir in "$source_dir"/tests/cases/*plot*/; do
  name=$(basename "$case_dir")
  # The picture is read back from a German report in code page 437.
  grep -qE -- '^--(lang|encoding)' "$case_dir/args" && continue
  work=$scratch/plot-$name
  mkdir -p "$work"
  [ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/"
  mapfile -t args <"$case_dir/args"
  input=/dev/null
  [ -f "$case_dir/stdin" ] && input=$case_dir/stdin
  (cd "$work" && "$binary" --format=json "${args[@]}" <"$input" >"$scratch/$name.json") ||
    fail "$name: --format=json --plot failed"
  "$python" - "$source_dir/docs/korvanex-document.schema.json" "$scratch/$name.json" \
    "$case_dir/stdout" <<'PY' | sed "s/^/$name: /" | grep . && fail "$name: the bins are not the picture's"
import json, struct, sys
import jsonschema
schema, document, report = sys.argv[1:4]
doc = json.load(open(document, encoding="utf-8"))
jsonschema.validate(doc, json.load(open(schema, encoding="utf-8")))
lines = open(report, "rb").read().decode("cp437").split("\r\n")
if "Keine Werte vorhanden." in lines:
    if "plot" in doc:
        print("no values, and yet bins")
    sys.exit()
bins = doc["plot"]["bins"]
if any(l.startswith("Keine Streuung") for l in lines):
    if len(bins) != 1 or bins[0]["count"] != doc["statistics"]["count"]["value"]:
        print("equal values: not one bin of all of them:", bins)
    sys.exit()
title = next(i for i, l in enumerate(lines) if l.startswith("H\u00e4ufigkeiten"))
rows = [l.split()[:2] for l in lines[title + 1:title + 1 + len(bins)]]
if lines[title + 1 + len(bins)][:1] in "0123456789 -.":
    print("the picture has more rows than", len(bins), "bins")
single = lambda x: struct.unpack("f", struct.pack("f", x))[0]
for b, row in zip(bins, rows):
    if len(row) != 2 or abs(single(b["lower"]) - float(row[0])) > 5e-7 * abs(float(row[0])) or \
            b["count"] != int(row[1]):
        print("bin", b, "row", row)
if single(bins[-1]["upper"]) != single(doc["others"]["max"]):
    print("the last bin does not end at the largest value")
PY
  plots=$((plots + 1))
done
[ "$plots" -ge 9 ] || fail "only $plots pictures checked"
(cd "$scratch/tsv" && "$binary" --format=tsv --plot </dev/null >/dev/null 2>&1)
[ $? = 2 ] || fail "tsv: --plot is not refused"

# Runs that end with an error: the document holds it, with the file and
# line where there is one and the English reason, and leaves the files and
# the status that the report's run leaves. A read-only file stops no root,
# so root runs these as nobody.
as_user=()
[ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
setup() {  # setup NAME DIR
  printf '4\r\n' >"$2/KORVANEX.DAT"
  printf '1\r\n2\r\n' >"$2/KORVANEX.WRT"
  case $1 in
    too-many-values) for _ in $(seq 16384); do printf '1\r\n'; done >"$2/KORVANEX.WRT" ;;
    beyond-single) printf '1\r\n1E39\r\n' >"$2/KORVANEX.WRT" ;;
    read-only-result) printf '7\r\n' >"$2/KORVANEX.ARI"; chmod 444 "$2/KORVANEX.ARI" ;;
    values-a-directory) rm "$2/KORVANEX.WRT"; mkdir "$2/KORVANEX.WRT" ;;
  esac
  chmod -R a+rwX "$2"
  [ "$1" = read-only-result ] && chmod 444 "$2/KORVANEX.ARI"
}
#        setup               status file          line
errors=("too-many-values     9      KORVANEX.WRT  16384"
        "beyond-single       6      KORVANEX.WRT  2"
        "read-only-result    75     KORVANEX.ARI  -"
        "values-a-directory  75     KORVANEX.WRT  -")
for row in "${errors[@]}"; do
  read -r name want file line <<<"$row"
  if [ "$name" = read-only-result ] && [ "$(id -u)" = 0 ] && [ ${#as_user[@]} = 0 ]; then
    echo "$name: skipped, root without setpriv"; continue
  fi
  for format in report json; do
    mkdir -p "$scratch/$name.$format"; chmod 777 "$scratch/$name.$format"
    setup "$name" "$scratch/$name.$format"
    (cd "$scratch/$name.$format" &&
      "${as_user[@]}" "$binary" --format=$format </dev/null >"$scratch/$name.$format.out" 2>/dev/null)
    eval "status_$format=$?"
  done
  [ "$status_report" = "$want" ] || fail "$name: the report's status $status_report, expected $want"
  [ "$status_json" = "$status_report" ] || fail "$name: status $status_json, the report's $status_report"
  diff -r "$scratch/$name.report" "$scratch/$name.json" >/dev/null || fail "$name: other files than the report's"
  "$python" "$source_dir/tests/json_document_check.py" "$source_dir/docs/korvanex-document.schema.json" \
    "$scratch/$name.json.out" "$scratch/$name.report.out" "$scratch/$name.json" "$want" \
    --error "$file" "$line" | sed "s/^/$name: /" | grep . && fail "$name: the document does not agree"
done

[ "$failures" = 0 ] || exit 1
echo "$checked documents valid and in agreement, $exactly of them against exact fractions; $plots pictures as their bins; tsv as expected; errors in the document"
