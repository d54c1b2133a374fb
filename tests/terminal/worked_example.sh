#!/usr/bin/env bash
# The worked example (totals 10, values 1 to 4) on terminals of two sizes:
# the screen cell for cell, the cursor under the last line, exit status 0,
# and the terminal handed back as it was.
source "$(dirname "$0")/lib.sh"

for size in 80x25 100x30; do
  width=${size%x*}; lines=${size#*x}
  new_run "example_$size"
  start_run "$width" "$lines"
  wait_for_end
  expect_screen "$screens/worked_example_$size.txt"
  expect_status 0
  expect_cursor 20 1
  expect_terminal_restored "$lines"
  [ "$(cat "$run/work/KORVANEX.ARI")" = $'25\r' ] || fail "KORVANEX.ARI does not hold 25"
done
finish
