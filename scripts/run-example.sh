#!/usr/bin/env bash
# Runs korvanex on a scratch copy of the example data and shows what it wrote.
set -eu
binary=$(realpath "$1"); examples=$2; scratch=$3
rm -rf "$scratch"; mkdir -p "$scratch"
cp "$examples"/KORVANEX.* "$scratch"/
cd "$scratch"
status=0
"$binary" || status=$?
echo
echo "Exit status: $status"
echo "Result files in $scratch:"
for f in KORVANEX.*; do
  case $f in KORVANEX.DAT | KORVANEX.WRT) continue ;; esac
  [ -f "$f" ] && printf '  %s: %s\n' "$f" "$(tr -d '\r' <"$f")"
done
exit 0
