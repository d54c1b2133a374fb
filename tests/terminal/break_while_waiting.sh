#!/usr/bin/env bash
# Ctrl+C typed at the terminal while the run waits is taken at once: while
# the values come through a pipe that has no data yet (the keys then come
# from the terminal), and while another run holds the lock of the
# directory. The screen shows "*Unterbrochen*" within 0.1 s of the key (the
# best of three tries, so that a busy machine does not decide), the run
# ends with status 130, and no result file is touched.
source "$(dirname "$0")/lib.sh"

real=$binary
# Milliseconds from now until the pane shows TEXT (10 s at most).
ms_until_screen() {
  local start now
  start=$(date +%s%N)
  for _ in $(seq 1 2000); do
    screen_now | grep -qF -- "$1" && break
    sleep 0.005
  done
  now=$(date +%s%N)
  echo $(((now - start) / 1000000))
}

# break_after TRY WAITING-FOR: sends Ctrl+C once the pane shows WAITING-FOR
# and the run has settled into its wait; prints how long the break took.
break_after() {
  wait_for_screen "$2" || return
  sleep 0.3
  [ -e "$run/status" ] && { fail "$1: the run did not wait"; return; }
  tmux -S "$socket" send-keys C-c
  ms_until_screen "*Unterbrochen*"
}

# try_break WHAT WAITING-FOR: three runs as set up by $setup; each must end
# by the break, untouched; the fastest within 100 ms.
try_break() {
  local what=$1 best=999999 ms i
  for i in 1 2 3; do
    new_run "$what$i"
    printf 'alt\r\n' >"$run/work/KORVANEX.ARI"
    ls -l --time-style=+%s.%N "$run/work" >"$run/files.before"
    $setup
    start_run 80 25
    ms=$(break_after "$what" "$2")
    wait_for_end
    expect_status 130
    ls -l --time-style=+%s.%N "$run/work" >"$run/files.after"
    cmp -s "$run/files.before" "$run/files.after" || fail "$what: files changed"
    expect_terminal_restored 25
    [ -n "$ms" ] && [ "$ms" -lt "$best" ] && best=$ms
    [ -n "${holder:-}" ] && { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; holder=""; }
  done
  echo "$what: the break took $best ms at best"
  [ "$best" -le 100 ] || fail "$what: the break took $best ms, more than 100"
}

# A pipe that stays open and silent: the wrapper holds its writing end.
silent_pipe() {
  mkfifo "$run/pipe"
  printf '#!/bin/sh\nexec 3<>"%s"\nexec "%s" --values=- <"%s"\n' "$run/pipe" "$real" "$run/pipe" \
    >"$run/bin/silent"
  chmod +x "$run/bin/silent"
  binary=$run/bin/silent
}
setup=silent_pipe
try_break pipe "Gesamtwerte: 10"

# Another run's lock on the directory, held for the time of a try by a
# process that the try ends.
holder=""
held_lock() {
  binary=$real
  (exec 9<"$run/work" && flock 9 && exec sleep 60) &
  holder=$!
}
setup=held_lock
try_break lock "Normale Summe: 10"
finish
