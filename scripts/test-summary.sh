#!/usr/bin/env bash
# The closing line of make test: from the JUnit files that ctest wrote in
# each pass, how many tests passed, which failed and which were skipped and
# why. Exits with 1 when a test failed or a pass wrote no file (it did not
# run, or its build failed).
# Usage: test-summary.sh <name> <junit file> [<name> <junit file>]...
set -u
summary=$(mktemp); trap 'rm -f "$summary"' EXIT
missing=()
while [ $# -ge 2 ]; do
  name=$1 junit=$2; shift 2
  if [ ! -f "$junit" ]; then missing+=("$name"); continue; fi
  # One line per test: its outcome, its name and, for a skip, the first line
  # it printed, which says why (read as scripts/show-skipped.sh reads it).
  awk -v build="$name" '
    /<testcase / {
      match($0, /name="[^"]*"/); test = substr($0, RSTART + 6, RLENGTH - 7)
      match($0, /status="[^"]*"/); status = substr($0, RSTART + 8, RLENGTH - 9)
      skipped = 0; reason = ""
    }
    /<skipped/ { skipped = 1 }
    /<system-out>/ && skipped && reason == "" {
      line = $0
      sub(/.*<system-out>/, "", line)
      if (line == "") { getline line }
      while (line ~ /^Running main|^Note: Google Test filter|^\[/) getline line
      if (line ~ /: Skipped$/) getline line
      reason = line
    }
    /<\/testcase>/ {
      # A test that did not run without being skipped (its program is
      # missing, say) counts as failed, as it does for ctest.
      if (status == "run") print "passed\t" build "\t" test
      else if (status == "disabled") print "skipped\t" build "\t" test "\tdisabled"
      else if (status == "notrun" && skipped) print "skipped\t" build "\t" test "\t" reason
      else print "failed\t" build "\t" test
    }
  ' "$junit" >>"$summary"
done

count() { awk -F'\t' -v k="$1" '$1 == k' "$summary" | wc -l; }
passed=$(count passed); failed=$(count failed); skipped=$(count skipped)
builds=$(cut -f2 "$summary" | sort -u | wc -l)
# "name (build): reason; ..." for the skips, "name (build), ..." for the failures
skips=$(awk -F'\t' '$1 == "skipped" { printf "%s%s (%s): %s", sep, $3, $2, $4; sep = "; " }' "$summary")
fails=$(awk -F'\t' '$1 == "failed" { printf "%s%s (%s)", sep, $3, $2; sep = ", " }' "$summary")
skip_note=""
[ "$skipped" -gt 0 ] && skip_note=" ($skipped skipped: $skips)"

if [ "$failed" -eq 0 ] && [ ${#missing[@]} -eq 0 ]; then
  if [ "$builds" -gt 1 ]; then where="in both builds"; else where="in the $(cut -f2 "$summary" | head -1)"; fi
  echo "make test: all $passed tests passed $where$skip_note"
  exit 0
fi
line="make test:"
[ "$failed" -gt 0 ] && line="$line $failed failed: $fails;"
[ ${#missing[@]} -gt 0 ] && line="$line no results from the ${missing[*]} (not run or not built);"
echo "$line $passed passed$skip_note"
exit 1
