#!/usr/bin/env bash
# Values typed at the terminal (--values=-, standard input the terminal) are
# read line by line in the terminal's own mode, as cat reads them: a hint on
# standard error says how to end them, the lines are echoed as typed, and
# Ctrl+D ends them; the report of the lines typed follows. Ctrl+C there is
# the terminal's break signal, which breaks the run (status 130) before any
# result file is touched. Either way the terminal's modes are the same
# before and after the run. korvanex runs as a job of its own, as under an
# interactive shell, so that the terminal's signals reach it alone.
source "$(dirname "$0")/lib.sh"

pane_jobs=1
hint="korvanex: reading values from the terminal; end them with Ctrl+D"

# Standard input, and /dev/stdin that names it.
for pane_args in --values=- --values=/dev/stdin; do
  new_run "typed${pane_args//[^a-z]/_}"
  rm "$run/work/KORVANEX.WRT"
  start_run 80 25
  wait_for_screen "$hint"
  tmux -S "$socket" send-keys 1 Enter 2 Enter 3 Enter
  wait_for_screen "3"
  [ "$(screen_now | sed -n 2,4p | tr '\n' ' ')" = "1 2 3 " ] ||
    fail "$pane_args: the lines are not echoed under the hint: $(screen_now | head -5 | tr '\n' '|')"
  [ -e "$run/status" ] && fail "$pane_args: the run ended before Ctrl+D"
  tmux -S "$socket" send-keys C-d
  wait_for_end
  expect_status 0
  screen_now | grep -qx "Messwerte: 3" || fail "$pane_args: no report of three values"
  screen_now | grep -qx "Normale Summe: 6" || fail "$pane_args: the sum is not that of 1, 2 and 3"
  [ "$(cat "$run/work/KORVANEX.ANZ")" = $' 3 \r' ] ||
    fail "$pane_args: KORVANEX.ANZ holds '$(cat "$run/work/KORVANEX.ANZ")'"
  [ -e "$run/work/KORVANEX.WRT" ] && fail "$pane_args: a values file was made"
  expect_terminal_restored 25
done

pane_args=--values=-
new_run broken
for name in KORVANEX.ARI KORVANEX.GEO KORVANEX.SUM; do
  printf 'alt\r\n' >"$run/work/$name"
done
ls -l --time-style=+%s.%N "$run/work" >"$run/files.before"
start_run 80 25
wait_for_screen "$hint"
tmux -S "$socket" send-keys 1 Enter 2
wait_for_screen "2"
tmux -S "$socket" send-keys C-c
wait_for_screen "*Unterbrochen*"
wait_for_end
expect_status 130
ls -l --time-style=+%s.%N "$run/work" >"$run/files.after"
cmp -s "$run/files.before" "$run/files.after" ||
  fail "broken: files changed: $(diff "$run/files.before" "$run/files.after" | grep '^[<>]' | tr '\n' ' ')"
expect_terminal_restored 25
finish
