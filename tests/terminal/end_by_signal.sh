#!/usr/bin/env bash
# SIGTERM or SIGHUP while korvanex has the terminal (here: waiting at the key
# prompt of a fatal error, keys in raw mode, scroll region set, autowrap
# off): the terminal is handed back as it was and the process ends by the
# signal (status 128 + signal number in the shell).
source "$(dirname "$0")/lib.sh"

for signal in TERM HUP; do
  new_run "signal_$signal"
  rm "$run/work/KORVANEX.WRT"; mkdir "$run/work/KORVANEX.WRT"
  start_run 80 25
  wait_for_screen "Beliebige Taste zum Fortsetzen" || continue
  shell=$(tmux -S "$socket" display -p '#{pane_pid}')
  pid=$(ps -o pid= --ppid "$shell" | tr -d ' ')
  [ -n "$pid" ] || { fail "$signal: no korvanex process"; continue; }
  kill -s "$signal" "$pid"
  wait_for_file "$run/status" || fail "$signal: the process did not end"
  expected=$((128 + $(kill -l "$signal")))
  expect_status "$expected"
  expect_terminal_restored 25
done
finish
