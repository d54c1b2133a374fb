# Shared by the terminal tests: runs korvanex in a tmux pane of a given size
# and reads the pane back cell for cell. Sourced by every tests/terminal/*.sh
# with the binary as $1. Each run gets a scratch folder:
#   $run/work    the working directory (the data files)
#   $run/status  exit status of korvanex, written when it has ended
#   $run/before, $run/after  stty -g of the terminal around the run
#   $run/stopped  while korvanex is stopped (with $pane_jobs): stty -g then
set -u
binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
screens=$here/screens

if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed; skipping (scripts/ensure-deps.sh installs it)"
  exit 77
fi

scratch=$(mktemp -d)
socket=""
# Every run has a tmux server of its own, so a server that is still shutting
# down cannot take the next run's session.
cleanup() {
  local s
  for s in "$scratch"/*/tmux.sock; do
    [ -S "$s" ] && tmux -S "$s" kill-server >/dev/null 2>&1
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() { [ "$failures" -eq 0 ] && echo "all checks passed"; exit $((failures > 0)); }

# new_run NAME: a fresh run folder with the example data; sets $run.
new_run() {
  run=$scratch/$1
  mkdir -p "$run/work" "$run/bin"
  cp "$here/../../examples/KORVANEX.DAT" "$here/../../examples/KORVANEX.WRT" "$run/work/"
}

# start_run WIDTH LINES [typed-ahead]: starts korvanex in $run/work in a new
# tmux server, with the variable settings in $pane_env if any (LANG=C.UTF-8
# otherwise) and the arguments in $pane_args if any, after the shell
# commands in $pane_setup if any. A run that a signal ends dumps no core
# into its folder. With typed-ahead the terminal is first put into raw mode and
# korvanex starts only when release_run is called, so that keys sent before
# reach it as keys typed while it starts (not as signals of the terminal).
# The pane stays open after the run, so the screen stays as the run left it.
# With $pane_jobs set, a shell with job control runs korvanex as a job of
# its own: when it stops, the shell writes $run/stopped and continues it
# with fg once continue_run is called. $pane_after, if set, runs in the pane
# after korvanex has ended, before $run/status appears.
start_run() {
  local width=$1 lines=$2 ahead=${3:-}
  [ -n "$socket" ] && tmux -S "$socket" kill-server >/dev/null 2>&1
  socket=$run/tmux.sock
  local hold=""
  if [ -n "$ahead" ]; then
    hold="stty -icanon -echo -isig -ixon min 1; touch '$run/ready'; while [ ! -e '$run/go' ]; do sleep 0.02; done;"
  fi
  local shell=sh jobs="" stopped=""
  if [ -n "${pane_jobs:-}" ]; then
    shell=bash jobs="set -m"
    stopped="while [ \$status = $((128 + $(kill -l TSTP))) ]; do
  stty -g >'$run/stopped.tmp'; mv '$run/stopped.tmp' '$run/stopped'
  while [ ! -e '$run/fg' ]; do sleep 0.02; done
  rm '$run/stopped' '$run/fg'
  fg >/dev/null; status=\$?
done"
  fi
  cat >"$run/pane.sh" <<EOF
cd '$run/work'
ulimit -c 0
${pane_setup:-}
$hold
stty -g >'$run/before'
$jobs
PATH='$run/bin':\$PATH ${pane_env:-} '$binary' ${pane_args:-}
status=\$?
$stopped
echo \$status >'$run/status.tmp'
stty -g >'$run/after'
${pane_after:-}
mv '$run/status.tmp' '$run/status'
exec sleep 600
EOF
  tmux -S "$socket" -f /dev/null -u new-session -d -x "$width" -y "$lines" \
    -e LANG=C.UTF-8 -e LC_ALL= -e LC_CTYPE= "$shell '$run/pane.sh'" ||
    fail "tmux could not start a session"
  if [ -n "$ahead" ]; then wait_for_file "$run/ready"; else wait_for_file "$run/before"; fi
}

release_run() { sleep 0.3; touch "$run/go"; }

# continue_run: fg for a run the shell holds stopped (see start_run); returns
# once the shell has continued it and it has had a moment to go on.
continue_run() {
  touch "$run/fg"
  local i
  for i in $(seq 1 100); do [ -e "$run/fg" ] || break; sleep 0.05; done
  sleep 0.3
}

wait_for_file() {
  local i
  for i in $(seq 1 200); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}

# The pane as text: every line, trailing blanks cut, the code location of a
# message line (which moves with every edit of the source) as XXXX:XXXX, also
# where the line is wrapped inside it.
screen_now() {
  tmux -S "$socket" capture-pane -p |
    perl -0pe 's{(?:(?<= )|(?<=\n)|^)((?:\n?[0-9A-F]){4}\n?:(?:\n?[0-9A-F]){4})(?![0-9A-Za-z])}{$1 =~ tr/0-9A-F/X/r}gme'
}

# wait_for_screen TEXT: until the pane shows TEXT somewhere (10 s at most).
wait_for_screen() {
  local i
  for i in $(seq 1 200); do
    screen_now | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "the screen never showed '$1'"; screen_now | sed 's/^/    | /'
  return 1
}

# wait_for_end: until korvanex has ended; answers a key prompt if one shows.
wait_for_end() {
  local i
  for i in $(seq 1 200); do
    [ -e "$run/status" ] && return 0
    if screen_now | grep -qF "Beliebige Taste zum Fortsetzen"; then
      tmux -S "$socket" send-keys x
    fi
    sleep 0.05
  done
  fail "korvanex did not end"; return 1
}

# expect_screen FILE: the pane must equal the file, line for line.
expect_screen() {
  if ! diff <(cat "$1") <(screen_now) >"$scratch/diff"; then
    fail "screen differs from ${1##*/} (< expected, > shown):"
    sed 's/^/    /' "$scratch/diff"
  fi
}

expect_status() {
  local got
  got=$(cat "$run/status" 2>/dev/null)
  [ "$got" = "$1" ] || fail "exit status '$got', expected $1"
}

# The cursor, as line and column counted from 1.
cursor_now() { tmux -S "$socket" display -p '#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}'; }

expect_cursor() {
  local got
  got=$(cursor_now)
  [ "$got" = "$1 $2" ] || fail "cursor at $got, expected $1 $2"
}

# The terminal after the run: same stty modes as before it, no scroll region
# left (tmux shows the whole screen as the region), autowrap and cursor on.
expect_terminal_restored() {
  local lines=$1
  if ! cmp -s "$run/before" "$run/after"; then
    fail "terminal modes changed: $(cat "$run/before") -> $(cat "$run/after")"
  fi
  local got
  got=$(tmux -S "$socket" display -p \
    '#{scroll_region_upper} #{scroll_region_lower} #{wrap_flag} #{cursor_flag}')
  [ "$got" = "0 $((lines - 1)) 1 1" ] ||
    fail "terminal not handed back: region, wrap, cursor = $got"
}
