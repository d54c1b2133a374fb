#!/usr/bin/env bash
# Renders the manual page with every groff warning switched on and fails on
# any warning or error. Skipped (77) where groff is not installed.
set -u
page=$1
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
messages=$(groff -man -ww -z "$page" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$messages" ]; then
  echo "groff (status $status) on $page:"; echo "$messages"; exit 1
fi
# The page must not be empty: it renders to more than its header.
lines=$(groff -man -Tutf8 "$page" 2>/dev/null | grep -c .)
[ "$lines" -gt 100 ] || { echo "$page renders to only $lines lines"; exit 1; }
exit 0
