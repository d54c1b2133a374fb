#!/usr/bin/env bash
# korvanex stopped and continued under a shell with job control (Ctrl+Z or
# kill -TSTP, then fg). While it is stopped the terminal is the shell's: the
# modes it had before the run, whole-screen scrolling, autowrap on. Once it
# goes on it takes the terminal again without touching the screen: the text
# and the cursor as before the stop, autowrap off, and keys read one by one
# as the run's keys, not echoed.
source "$(dirname "$0")/lib.sh"
pane_jobs=1

# handed_back CASE: korvanex has stopped and left the terminal as it found it.
handed_back() {
  wait_for_file "$run/stopped" || { fail "$1: korvanex did not stop"; return 1; }
  cmp -s "$run/before" "$run/stopped" ||
    fail "$1: modes while stopped: $(cat "$run/before") -> $(cat "$run/stopped")"
  local got
  got=$(tmux -S "$socket" display -p '#{scroll_region_upper} #{scroll_region_lower} #{wrap_flag}')
  [ "$got" = "0 24 1" ] || fail "$1: while stopped, region and wrap = $got"
}

# At the key prompt of a fatal error, stopped from outside and by Ctrl+Z
# typed at the prompt, which the terminal in key mode sends as a byte.
for stop in kill C-z; do
  new_run "prompt_$stop"
  rm "$run/work/KORVANEX.WRT"; mkdir "$run/work/KORVANEX.WRT"
  start_run 80 25
  wait_for_screen "Beliebige Taste zum Fortsetzen" || continue
  sleep 1  # the prompt discards keys that come before it waits
  screen_now >"$run/screen.before"
  cursor=$(cursor_now)
  if [ "$stop" = kill ]; then
    pkill -TSTP -x -P "$(tmux -S "$socket" display -p '#{pane_pid}')" korvanex
  else
    tmux -S "$socket" send-keys C-z
  fi
  handed_back "$stop" || continue
  continue_run
  [ -e "$run/status" ] && fail "$stop: the run ended instead of waiting for its key"
  expect_screen "$run/screen.before"
  [ "$(cursor_now)" = "$cursor" ] || fail "$stop: cursor at $(cursor_now), expected $cursor"
  [ "$(tmux -S "$socket" display -p '#{wrap_flag}')" = 0 ] || fail "$stop: autowrap is on again"
  # One key without Enter ends the wait, and is not shown.
  tmux -S "$socket" send-keys a
  wait_for_file "$run/status" || fail "$stop: the key did not end the wait"
  expect_status 75
  screen_now | grep -q '^Beliebige Taste zum Fortsetzen drücken$' ||
    fail "$stop: the key was echoed behind the prompt"
  expect_terminal_restored 25
done

# Ctrl+Z typed while korvanex starts stops it at its first keyboard poll;
# Ctrl+C typed while it is stopped waits for it and, once it goes on, is
# its break key: "*Unterbrochen*", the key prompt, status 130.
new_run break_after_stop
start_run 80 25 ahead
tmux -S "$socket" send-keys C-z
release_run
if handed_back "typed Ctrl+Z"; then
  tmux -S "$socket" send-keys C-c
  continue_run
  wait_for_screen "Beliebige Taste zum Fortsetzen"
  screen_now | grep -q '^\*Unterbrochen\*$' || fail "typed Ctrl+Z: no *Unterbrochen* line"
  sleep 1  # the prompt discards keys that come before it waits
  tmux -S "$socket" send-keys y
  wait_for_file "$run/status" || fail "typed Ctrl+Z: the key did not end the wait"
  expect_status 130
  expect_terminal_restored 25
fi
finish
