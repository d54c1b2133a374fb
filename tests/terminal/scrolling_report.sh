#!/usr/bin/env bash
# A report longer than the print window: on an 80 x 10 terminal lines 1 to 9
# scroll, the cursor stays on line 9 and line 10 keeps the blank that the
# clearing of the screen left (a whole-screen scroll would put a report
# line there).
source "$(dirname "$0")/lib.sh"

new_run scrolling
start_run 80 10
wait_for_end
expect_screen "$screens/worked_example_80x10.txt"
expect_cursor 9 1
expect_status 0
expect_terminal_restored 10
finish
