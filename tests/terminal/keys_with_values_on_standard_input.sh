#!/usr/bin/env bash
# Values through a pipe (--values=-): standard input is the pipe, so the
# keys come from the terminal. A fatal error shows its key prompt and the
# run waits for a key typed at the terminal, which is not echoed; the
# terminal is handed back as it was found.
source "$(dirname "$0")/lib.sh"

real=$binary
new_run piped
rm "$run/work/KORVANEX.WRT"
printf '#!/bin/sh\nprintf "1\\r\\n1E39\\r\\n" | exec "%s" --values=-\n' "$real" >"$run/bin/piped"
chmod +x "$run/bin/piped"
binary=$run/bin/piped
start_run 80 25
wait_for_screen "Beliebige Taste zum Fortsetzen"
sleep 0.5
[ -e "$run/status" ] && fail "the run ended without waiting for a key"
tmux -S "$socket" send-keys q
wait_for_file "$run/status" || fail "the key at the terminal did not end the wait"
screen_now | grep -q '^q' && fail "the key was echoed"
expect_status 6
expect_terminal_restored 25
[ -e "$run/work/KORVANEX.WRT" ] && fail "a values file was made"
finish
