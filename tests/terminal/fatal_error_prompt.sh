#!/usr/bin/env bash
# A fatal error on the terminal: a directory named KORVANEX.WRT cannot be
# read (error 75). The screen shows the empty line, the message line, what
# standard error says of the file that failed, and the key prompt; the run
# waits for a key, which is not echoed, then moves the cursor under the
# prompt and ends with the error's number as status.
source "$(dirname "$0")/lib.sh"

new_run fatal
rm "$run/work/KORVANEX.WRT"; mkdir "$run/work/KORVANEX.WRT"
start_run 80 25
wait_for_screen "Beliebige Taste zum Fortsetzen"
sleep 0.5
[ -e "$run/status" ] && fail "the run ended without waiting for a key"
expect_screen "$screens/values_file_is_a_directory_80x25.txt"
tmux -S "$socket" send-keys q
wait_for_file "$run/status" || fail "the key did not end the wait"
expect_screen "$screens/values_file_is_a_directory_after_key_80x25.txt"  # q not echoed
expect_cursor 11 1
expect_status 75
expect_terminal_restored 25
finish
