#!/usr/bin/env bash
# After ctest: names every test that was skipped, with the reason it gave
# in its output, so that a skip is never silent. Usage: show-skipped.sh
# <build folder>
set -u
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  / Testing: / { name = $3; output = ""; reading = 0; next }
  /^Output:$/ { reading = 1; getline; next }
  /^<end of output>$/ { reading = 0; next }
  reading && /: Skipped$/ { getline; if (output == "") output = $0; next }
  reading && (/SKIPPED|[Ss]kipped|skipping/) && !/^\[  SKIPPED \]/ && !/^\[==/ {
    if (output == "") output = $0
    next
  }
  /^Test Skipped|^Skip regular expression found|^Test Passed\./ {
    if ((/Skip/ || output != "") && !(name in shown)) {
      shown[name] = 1
      printf "skipped %s: %s\n", name, (output == "" ? "(no reason given)" : output)
    }
  }
' "$log"
exit 0
