#!/usr/bin/env bash
# --accurate --format=json against exact fractions (tests/accurate_exact_check.py):
# on every end-to-end case that runs with --accurate, and on random files:
# small ones of mixed magnitudes and signs, 16,383 and 100,000 values, values
# near the binary64 and the binary32 limits, and sums that cancel. Each
# document is valid by its schema.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2/..")
python=/usr/bin/python3
[ -x "$python" ] && "$python" -c 'import jsonschema' 2>/dev/null ||
  { echo "python3-jsonschema is not installed; skipping"; exit 77; }
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The document of the run in work with the arguments, checked.
check() {
  local name=$1 work=$2; shift 2
  (cd "$work" && "$binary" --format=json "$@" </dev/null >"$scratch/$name.json" 2>/dev/null)
  "$python" -c 'import json, sys, jsonschema
jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))' \
    "$source_dir/docs/korvanex-document.schema.json" "$scratch/$name.json" ||
    fail "$name: the document is not valid by the schema"
  "$python" "$source_dir/tests/accurate_exact_check.py" "$scratch/$name.json" "$work" >"$scratch/exact" ||
    fail "$name: $(head -5 "$scratch/exact")"
  grep -qx "left out" "$scratch/exact" && fail "$name: the values file could not be checked"
}

cases=0
for case_dir in "$source_dir"/tests/cases/*/; do
  name=$(basename "$case_dir")
  [ -f "$case_dir/args" ] && grep -qx -- --accurate "$case_dir/args" || continue
  grep -q -- '--field\|--header\|--skip-invalid\|--values\|^[^-]' "$case_dir/args" && continue
  [ -f "$case_dir/status" ] && continue
  mapfile -t args < <(grep -v -- '^--\(extra\|lang\|encoding\|format\)' "$case_dir/args")
  mkdir -p "$scratch/$name"
  cp -a "$case_dir/in/." "$scratch/$name/"
  check "$name" "$scratch/$name" "${args[@]}" --percentiles=10,50,99.9
  cases=$((cases + 1))
done
[ "$cases" -ge 2 ] || fail "only $cases cases checked"

# Random values: count, how they are drawn, seed.
"$python" - "$scratch" <<'PY'
import os, random, struct, sys
scratch = sys.argv[1]
def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]
sets = {
    "mixed": lambda r: repr(r.uniform(-1, 1) * 10 ** r.choice([-300, -30, -3, 0, 3, 30, 300])),
    "mixed-positive": lambda r: repr(r.uniform(0, 1) * 10 ** r.choice([-300, -30, -3, 0, 3, 30, 300])),
    "near-binary64-limits": lambda r: repr(r.choice([1, -1]) * r.uniform(0.5, 1.7976931348623157) * 1e306)
    if r.random() < 0.5 else repr(r.uniform(0, 1) * 5e-324 * r.randint(1, 2 ** 20)),
    "near-binary32-limits": lambda r: "%.17g" % single(r.choice([1, -1]) * r.uniform(1e38, 3.4e38))
    if r.random() < 0.5 else "%.17g" % single(r.uniform(1e-45, 1e-37)),
    "cancelling": lambda r: r.choice(["1e300", "-1e300", "1e-300", "-1e-300", "3", "-3", "0.1"]),
    "short-decimals": lambda r: "%.3f" % r.uniform(-1000, 1000),
}
for name, count in [("mixed", 301), ("mixed-positive", 1000), ("near-binary64-limits", 64),
                    ("near-binary32-limits", 100), ("cancelling", 501),
                    ("short-decimals", 16383), ("short-decimals", 100000)]:
    r = random.Random(count * 7 + len(name))
    d = os.path.join(scratch, "random-%s-%d" % (name, count))
    os.makedirs(d)
    with open(os.path.join(d, "KORVANEX.WRT"), "w", newline="") as f:
        for _ in range(count):
            f.write(sets[name](r) + "\r\n")
PY
for work in "$scratch"/random-*/; do
  name=$(basename "$work")
  check "$name" "$work" --accurate --percentiles=0.5,33.3,99
done
[ "$failures" = 0 ]
