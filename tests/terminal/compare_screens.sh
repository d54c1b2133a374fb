#!/usr/bin/env bash
# --outliers and --compare on a terminal: the list of outliers stops where
# it would fill more than the screen (the print window less the lines
# around it) and counts the rest, and the comparison with --plot draws its
# box lines as wide as the terminal less one column; the screen cell for
# cell, and exit status 0.
source "$(dirname "$0")/lib.sh"

cases=$here/../cases
new_run outliers_utf8_80x16
cp "$cases/outliers-beyond-a-screenful-are-counted/in/KORVANEX.WRT" "$run/work/"
pane_args=--outliers
start_run 80 16
wait_for_end
expect_screen "$screens/outliers_utf8_80x16.txt"
expect_status 0

new_run compare_utf8_100x30
cp "$cases/compare-proves-a-difference/in/"* "$run/work/"
pane_args="--compare=nachher.txt --plot"
start_run 100 30
wait_for_end
expect_screen "$screens/compare_utf8_100x30.txt"
expect_status 0
finish
