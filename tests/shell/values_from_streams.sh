#!/usr/bin/env bash
# Values from anything that is no regular file are read as a stream, as
# standard input is, never judged by their size: a named pipe, /dev/stdin
# and /dev/fd/N on a pipe (a process substitution), a file of /proc. Each
# gives the report and the result files that the same lines in
# KORVANEX.WRT give, and the writer of a pipe is read to its end, not cut
# off. A stream that ends with no line takes the no-values path; more
# lines than the array holds end the run as they do from a file.
# A break (SIGINT) while the run waits for a stream that has nothing yet,
# or for the lock of its directory, ends the run within 0.1 s (the best of
# three tries, so that a busy machine does not decide) with status 130.
set -u
binary=$(realpath "$1")
examples=$(realpath "$2")
scratch=$(mktemp -d)
holders=()
cleanup() { local p; for p in "${holders[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$scratch"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
results=${KORVANEX_RESULT_FILES:?the names of the result files}

# The reference: the example's values as KORVANEX.WRT.
mkdir "$scratch/file"
cp "$examples/KORVANEX.DAT" "$examples/KORVANEX.WRT" "$scratch/file/"
(cd "$scratch/file" && "$binary" </dev/null >"$scratch/file.out" 2>&1) || fail "the reference run failed"

# expect_reference NAME: the run in $scratch/NAME printed the reference
# report and wrote its result files.
expect_reference() {
  cmp -s "$scratch/file.out" "$scratch/$1.out" ||
    fail "$1: another report: $(diff <(tr -d '\r' <"$scratch/file.out") <(tr -d '\r' <"$scratch/$1.out") | head -5 | tr '\n' ' ')"
  local name
  for name in $results; do
    cmp -s "$scratch/file/$name" "$scratch/$1/$name" || fail "$1: $name differs from the reference"
  done
  [ -e "$scratch/$1/KORVANEX.WRT" ] && fail "$1: a values file was made"
}
# run_in NAME ARGS...: korvanex in a fresh $scratch/NAME with the example's
# totals file; standard input as the caller gives it.
run_in() {
  local name=$1; shift
  mkdir "$scratch/$name"
  cp "$examples/KORVANEX.DAT" "$scratch/$name/"
  (cd "$scratch/$name" && "$binary" "$@" >"$scratch/$name.out" 2>&1)
}

mkfifo "$scratch/values.fifo"
(cat "$examples/KORVANEX.WRT" >"$scratch/values.fifo"; echo $? >"$scratch/writer.status") &
run_in fifo --values="$scratch/values.fifo" </dev/null
status=$?
wait
[ "$status" = 0 ] || fail "named pipe: status $status"
[ "$(cat "$scratch/writer.status")" = 0 ] || fail "named pipe: the writer ended with $(cat "$scratch/writer.status")"
expect_reference fifo

cat "$examples/KORVANEX.WRT" | run_in devstdin --values=/dev/stdin
status=$?
[ "$status" = 0 ] || fail "/dev/stdin on a pipe: status $status: $(cat "$scratch/devstdin.out")"
expect_reference devstdin

run_in substitution --values=<(cat "$examples/KORVANEX.WRT") </dev/null
status=$?
[ "$status" = 0 ] || fail "process substitution: status $status: $(cat "$scratch/substitution.out")"
expect_reference substitution

# A file of /proc holds one line of several numbers: one value.
run_in proc --values=/proc/self/stat -q </dev/null
status=$?
[ "$status" = 0 ] || fail "/proc/self/stat: status $status: $(cat "$scratch/proc.out")"
[ "$(cat "$scratch/proc/KORVANEX.ANZ")" = $' 1 \r' ] ||
  fail "/proc/self/stat: KORVANEX.ANZ holds '$(cat "$scratch/proc/KORVANEX.ANZ")'"

# A writer that closes the pipe without a line: no values, every result
# file emptied.
mkdir "$scratch/none"
for name in $results; do printf 'alt\r\n' >"$scratch/none/$name"; done
(cd "$scratch/none" && : | "$binary" --values=/dev/stdin >"$scratch/none.out" 2>&1)
status=$?
[ "$status" = 0 ] || fail "empty pipe: status $status"
tr -d '\r' <"$scratch/none.out" | grep -qx "Keine Werte vorhanden." || fail "empty pipe: no 'Keine Werte vorhanden.'"
for name in $results; do
  [ -s "$scratch/none/$name" ] && fail "empty pipe: $name not emptied"
done

# 16,384 lines through a process substitution: error 9, the line named.
run_in many --values=<(seq 1 16384) -q </dev/null
status=$?
[ "$status" = 9 ] || fail "16,384 lines: status $status, expected 9"
grep -q '^korvanex: /dev/fd/[0-9]*:16384: more than 16,383 values; --accurate reads any number of values$' "$scratch/many.out" ||
  fail "16,384 lines: standard error: $(cat "$scratch/many.out")"

# ms_to_break DIR INPUT ARGS...: starts korvanex in DIR with standard input
# from INPUT and SIGINT at its default (a background job of a shell without
# job control would ignore it), sends SIGINT once it has settled into its
# wait, and prints the milliseconds until it ended and its status.
ms_to_break() {
  local dir=$1 input=$2; shift 2
  (cd "$dir" && exec env --default-signal=INT "$binary" -q "$@" <"$input" >/dev/null 2>&1) &
  local pid=$! start end status
  sleep 0.4
  start=$(date +%s%N)
  kill -INT "$pid"
  wait "$pid"
  status=$?
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $status"
}
# expect_prompt_break WHAT SETUP: three tries, each SETUP then ms_to_break
# with the arguments SETUP leaves in $args; status 130 each time, the
# fastest within 100 ms.
expect_prompt_break() {
  local what=$1 setup=$2 best=999999 ms status i
  for i in 1 2 3; do
    d="$scratch/$what$i"; mkdir "$d"
    cp "$examples/KORVANEX.DAT" "$d/"
    "$setup"
    read -r ms status < <(ms_to_break "$d" "$input" "${args[@]}")
    [ "$status" = 130 ] || fail "$what: status $status, expected 130 (a break)"
    [ "$ms" -lt "$best" ] && best=$ms
    local p; for p in "${holders[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    holders=()
  done
  echo "$what: the break took $best ms at best"
  [ "$best" -le 100 ] || fail "$what: the break took $best ms, more than 100"
}

# A pipe whose writer stays silent; one that has sent a line and then stays
# silent; a named pipe that nobody writes to yet.
silent_pipe() {
  mkfifo "$d/pipe"
  sleep 60 <>"$d/pipe" &
  holders+=($!)
  input=$d/pipe args=(--values=-)
}
expect_prompt_break silent-pipe silent_pipe
one_line_then_silence() {
  mkfifo "$d/pipe"
  (echo 1; exec sleep 60) <>"$d/pipe" >"$d/pipe" &
  holders+=($!)
  input=$d/pipe args=(--values=-)
}
expect_prompt_break one-line-then-silence one_line_then_silence
named_pipe() {
  mkfifo "$d/pipe"
  input=/dev/null args=(--values="$d/pipe")
}
expect_prompt_break named-pipe named_pipe
# The lock of the directory, held by another process for the time of a try.
held_lock() {
  cp "$examples/KORVANEX.WRT" "$d/"
  (exec 9<"$d" && flock 9 && exec sleep 60) &
  holders+=($!)
  # Started only once the lock is held, however busy the machine is.
  local waited=0
  while flock -n "$d" true 2>/dev/null && [ "$waited" -lt 500 ]; do
    sleep 0.01
    waited=$((waited + 1))
  done
  input=/dev/null args=()
}
expect_prompt_break held-lock held_lock

[ "$failures" = 0 ] || exit 1
echo "values from streams: passed"
