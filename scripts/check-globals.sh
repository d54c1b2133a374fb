#!/usr/bin/env bash
# Fails on any writable variable at namespace scope in the core library but
# the two through which a fault reaches the run: the fault hook and the
# active run. What a run holds lives in the run; a table that never changes
# is const and lies in read-only data. Function-local statics (made once,
# on first use, and const) are not at namespace scope, nor are the names
# that a compiler's instrumentation adds (they begin with two underscores).
# Usage: check-globals.sh LIBRARY
set -u
library=${1:?the core library}
command -v objdump >/dev/null 2>&1 || { echo "objdump is not installed; skipping"; exit 77; }
allowed='^korvanex::Run::active_$|^korvanex::\(anonymous namespace\)::handler_$'
symbols=$(objdump -t -C "$library" 2>/dev/null) ||
  { echo "objdump cannot read $library; skipping"; exit 77; }
found=$(printf '%s\n' "$symbols" |
  awk '$0 ~ / O (\.data|\.bss|\.tdata|\.tbss|\.data\.rel|\.data\.rel\.local)\t/ {
         sub(/^.*\t[0-9a-f]+ /, ""); print }' |
  grep -v -e '^guard variable for ' -e '()::' -e '^__' | sort -u)
status=0
while IFS= read -r name; do
  [ -n "$name" ] || continue
  if [[ ! "$name" =~ $allowed ]]; then
    echo "$name: a writable variable at namespace scope"
    status=1
  fi
done <<<"$found"
[ $status = 0 ] && echo "writable at namespace scope: $(echo "$found" | tr '\n' ' ')"
exit $status
