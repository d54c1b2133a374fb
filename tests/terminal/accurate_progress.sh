#!/usr/bin/env bash
# --accurate on twenty million values at the terminal, the report in English
# on the kept screen, the values from a pipe that delivers them over some
# seconds: standard error shows a line of progress while the values are read
# and while they are sorted and summed, and it is gone when the report goes
# on; Ctrl+C while they are read, and while they are sorted, ends the run
# within a tenth of a second.
source "$(dirname "$0")/lib.sh"

# A pipe that the pane's shell fills with the values, 0.000 to 99999.999.
start_values_run() {
  mkfifo "$run/values"
  pane_setup="awk 'BEGIN { for (i = 0; i < 20000000; i++) printf \"%d.%03d\\n\", i * 7919 % 100000, i % 1000 }' >'$run/values' &"
  pane_args="--accurate --lang=en --no-result-files --values=$run/values"
  start_run 100 25
}

new_run progress
start_values_run
wait_for_screen "korvanex: reading $run/values: "
wait_for_screen "korvanex: sorting and summing 20000000 values"
wait_for_end
expect_status 0
screen_now | grep -q "korvanex: " && fail "progress: a line of progress is left on the screen"
screen_now | grep -qx "Values read: 2E+07" || fail "progress: no 'Values read: 2E+07'"

# Ctrl+C once the line shows what the run is doing: korvanex has ended
# (its status is kept) within 0.1 s of the key.
for doing in reading sorting; do
  new_run "break-$doing"
  start_values_run
  wait_for_screen "korvanex: $doing"
  sent=$(date +%s%N)
  tmux -S "$socket" send-keys C-c
  for i in $(seq 1 400); do { [ -e "$run/status.tmp" ] || [ -e "$run/status" ]; } && break; sleep 0.005; done
  took=$(( ($(date +%s%N) - sent) / 1000000 ))
  wait_for_end
  expect_status 130
  [ "$took" -le 100 ] || fail "break while $doing: korvanex ended $took ms after Ctrl+C"
  screen_now | grep -qF "*Interrupted*" || fail "break while $doing: no '*Interrupted*'"
  echo "break while $doing: ended $took ms after Ctrl+C"
done
finish
