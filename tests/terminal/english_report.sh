#!/usr/bin/env bash
# The English report on the terminal, in a UTF-8 and in the C locale: the
# screen is kept (a line printed before the run stays), the report goes
# where the cursor stands, standard error says its words where they come,
# and an error or a break waits for no key. The worked example and two
# errors, cell for cell, and a break; with --clear-screen the screen is
# drawn on as the German report's is, and the English key prompt waits.
source "$(dirname "$0")/lib.sh"

pane_setup="echo 'Before the run.'"
pane_args=--lang=en
for locale in C.UTF-8 C; do
  pane_env="LANG=$locale"
  for example in worked_example value_overflow values_file_is_a_directory; do
    new_run "${example}_$locale"
    status=0
    case $example in
      value_overflow) printf '1\r\n1E39\r\n' >"$run/work/KORVANEX.WRT"; status=6 ;;
      values_file_is_a_directory) rm "$run/work/KORVANEX.WRT"; mkdir "$run/work/KORVANEX.WRT"
                                  status=75 ;;
    esac
    start_run 80 25
    wait_for_file "$run/status" || fail "$example, $locale: the run waited"
    expect_screen "$screens/english_${example}_80x25.txt"
    expect_status "$status"
    expect_terminal_restored 25
  done
done

# Ctrl+C as the run starts: "*Interrupted*" where the output stands, then
# the line is ended for the shell's prompt; no key is awaited.
pane_env="LANG=C.UTF-8"
new_run break
start_run 80 25 ahead
tmux -S "$socket" send-keys C-c
release_run
wait_for_file "$run/status" || fail "break: the run waited"
{ echo "Before the run."; echo "*Interrupted*"; for i in $(seq 3 25); do echo; done; } \
  >"$run/expected"
expect_screen "$run/expected"
expect_status 130
expect_cursor 3 1
expect_terminal_restored 25

pane_args="--lang=en --clear-screen"
new_run clear_screen
printf '1\r\n1E39\r\n' >"$run/work/KORVANEX.WRT"
start_run 80 25
wait_for_screen "Press any key to continue"
sleep 0.3
[ -e "$run/status" ] && fail "--clear-screen: the run ended without waiting for a key"
expect_screen "$screens/english_clear_screen_prompt_80x25.txt"
tmux -S "$socket" send-keys q
wait_for_file "$run/status" || fail "--clear-screen: the key did not end the wait"
expect_status 6
expect_terminal_restored 25
finish
