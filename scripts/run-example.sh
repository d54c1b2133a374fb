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
for f in ARI GEO HAR QRA QRB QR1 QR2 QR3 STA STB STU STV ALL ANZ SUM; do
  [ -f "KORVANEX.$f" ] && printf '  KORVANEX.%s: %s\n' "$f" "$(tr -d '\r' < "KORVANEX.$f")"
done
exit 0
