#!/usr/bin/env bash
# The keys of the run, pressed while korvanex starts, so that they reach it
# at its first keyboard poll, before the screen is cleared:
#   Ctrl+C        breaks the run: "*Unterbrochen*" where the output stands,
#                 the key prompt, status 130, no file touched;
#   Ctrl+S, x     holds the run until x, then it goes on;
#   Ctrl+S, Ctrl+C  the break only ends the pause, the run goes on;
#   Ctrl+P        echoes the screen output to the printer (lp), which
#                 gets the signals the run ignores back at their default.
source "$(dirname "$0")/lib.sh"

seed_old_results() {
  printf 'alt\r\n' >"$run/work/KORVANEX.ARI"
  ls -l --time-style=+%s.%N "$run/work" >"$run/files.before"
}
expect_files_untouched() {
  ls -l --time-style=+%s.%N "$run/work" >"$run/files.after"
  cmp -s "$run/files.before" "$run/files.after" || fail "$1: files changed"
  [ "$(cat "$run/work/KORVANEX.ARI")" = $'alt\r' ] || fail "$1: KORVANEX.ARI changed"
}
blank_lines() { local i; for i in $(seq 1 "$1"); do echo; done; }

# Break.
new_run break
seed_old_results
start_run 80 25 ahead
tmux -S "$socket" send-keys C-c
release_run
wait_for_screen "Beliebige Taste zum Fortsetzen"
{ echo "*Unterbrochen*"; echo "Beliebige Taste zum Fortsetzen drücken"; blank_lines 23; } \
  >"$run/expected"
expect_screen "$run/expected"
# The prompt discards keys that come before it waits; give it that moment.
sleep 1
tmux -S "$socket" send-keys y
wait_for_file "$run/status" || fail "break: the key did not end the wait"
expect_status 130
expect_cursor 3 1
expect_terminal_restored 25
expect_files_untouched break

# Pause, released by an ordinary key or by a break.
for release in x C-c; do
  new_run "pause_$release"
  seed_old_results
  start_run 80 25 ahead
  tmux -S "$socket" send-keys C-s
  release_run
  sleep 1
  [ -e "$run/status" ] && fail "pause/$release: the run was not held"
  blank_lines 25 >"$run/expected"
  expect_screen "$run/expected"
  expect_files_untouched "pause/$release"
  tmux -S "$socket" send-keys "$release"
  wait_for_screen "Korvanex - Einen Mittelwert bestimmen."
  wait_for_end
  [ "$(screen_now | head -1)" = "Korvanex - Einen Mittelwert bestimmen." ] ||
    fail "pause/$release: the banner is not on line 1"
  [ "$(cat "$run/status")" != 130 ] || fail "pause/$release: the run ended by break"
  expect_terminal_restored 25
done

# Printer echo: a stand-in for the print spooler keeps what it is given and
# the signals it was started with ignored.
new_run printer
printf '#!/bin/sh\ngrep "^SigIgn:" /proc/self/status >"%s/ignored"\ncat >"%s/printed"\n' \
  "$run" "$run" >"$run/bin/lp"
chmod +x "$run/bin/lp"
start_run 80 25 ahead
tmux -S "$socket" send-keys C-p
release_run
wait_for_end
printf '%s\r\n' "Korvanex - Einen Mittelwert bestimmen." \
  "Geschrieben von den Korvanex-Entwicklern, Version 1.04 vom 19. Juli 2007." \
  "Siehe auch https://korvanex.example/" >"$run/printed.expected"
if ! head -c "$(stat -c %s "$run/printed.expected")" "$run/printed" 2>/dev/null |
    cmp -s - "$run/printed.expected"; then
  fail "printer: the echo does not start with the banner"
  od -c "$run/printed" 2>&1 | head -5
fi
if read -r _ mask <"$run/ignored" 2>/dev/null; then
  for signal in PIPE XFSZ; do
    (( 16#$mask >> ($(kill -l "$signal") - 1) & 1 )) && fail "printer: lp runs with SIG$signal ignored"
  done
else
  fail "printer: lp did not say which signals it ignores"
fi
finish
