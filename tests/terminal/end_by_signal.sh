#!/usr/bin/env bash
# A signal that ends the process while korvanex has the terminal (here:
# waiting at the key prompt of a fatal error, keys in raw mode, scroll
# region set, autowrap off): the terminal is handed back as it was and the
# process ends by the signal, status 128 + signal number in the shell. One
# signal of each kind the handlers take: the terminating ones, those whose
# default dumps a core (QUIT, ABRT, SEGV), and the real-time range. Keys
# typed to korvanex do not reach the shell after it.
source "$(dirname "$0")/lib.sh"

# at_prompt NAME: a run stopped at the key prompt; sets $pid.
at_prompt() {
  new_run "$1"
  rm "$run/work/KORVANEX.WRT"; mkdir "$run/work/KORVANEX.WRT"
  start_run 80 25
  pid=""
  wait_for_screen "Beliebige Taste zum Fortsetzen" || return 1
  local shell
  shell=$(tmux -S "$socket" display -p '#{pane_pid}')
  pid=$(ps -o pid= --ppid "$shell" | tr -d ' ')
  [ -n "$pid" ] || { fail "$1: no korvanex process"; return 1; }
}

# ended_by SIGNAL: the run has ended by SIGNAL and left the terminal as it
# found it.
ended_by() {
  wait_for_file "$run/status" || { fail "$1: the process did not end"; return; }
  local got expected
  got=$(cat "$run/status")
  expected=$((128 + $(kill -l "$1")))
  [ "$got" = "$expected" ] || fail "$1: exit status $got, expected $expected"
  expect_terminal_restored 25
}

signals="TERM HUP USR1 USR2 ALRM VTALRM QUIT ABRT SEGV RTMIN RTMIN+1 RTMAX"
# A sanitizer build keeps the sanitizer's own handler for SEGV, to report
# the fault; there the program does not take that signal.
if ldd "$binary" 2>/dev/null | grep -q libasan; then
  signals=${signals/SEGV /}
fi
for signal in $signals; do
  at_prompt "signal_$signal" || continue
  kill -s "$signal" "$pid"
  ended_by "$signal"
done

# A signal ignored when korvanex started stays ignored: USR1 passes, and
# TERM sent after it is what ends the run.
pane_setup="trap '' USR1"
if at_prompt ignored_USR1; then
  kill -s USR1 "$pid"
  kill -s TERM "$pid"
  ended_by TERM
fi
pane_setup=""

# Keys typed to korvanex that it has not read yet were meant for it: the
# signal's end drops them, as a normal end does, so that the shell after it
# reads none of them. Typed while korvanex is stopped, so that it cannot read
# them before the signal; the signal then comes before the continue.
pane_after="timeout --foreground 1 cat >typed.after"
if at_prompt typed_ahead; then
  kill -s STOP "$pid"
  tmux -S "$socket" send-keys "echo typed" Enter
  sleep 0.3
  kill -s TERM "$pid"
  kill -s CONT "$pid"
  ended_by TERM
  [ -s "$run/work/typed.after" ] &&
    fail "the shell read keys typed to korvanex: $(cat "$run/work/typed.after")"
fi
pane_after=""

ls "$scratch"/*/work | grep -q '^core' && fail "a run left a core file"
finish
