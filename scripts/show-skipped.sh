#!/usr/bin/env bash
# After ctest --output-junit: names every test that was skipped, with the
# first line it printed, which says why, so that a skip is never silent.
# Usage: show-skipped.sh <junit file>
set -u
junit=$1
[ -f "$junit" ] || exit 0
awk '
  /<testcase / { match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7); skipped = 0 }
  /<skipped/ { skipped = 1 }
  /<system-out>/ && skipped {
    line = $0
    sub(/.*<system-out>/, "", line)
    if (line == "") { getline line }
    # A GoogleTest skip: its reason stands on the line after "Skipped".
    while (line ~ /^Running main|^Note: Google Test filter|^\[/) getline line
    if (line ~ /: Skipped$/) getline line
    printf "skipped %s: %s\n", name, line
    skipped = 0
  }
' "$junit"
exit 0
