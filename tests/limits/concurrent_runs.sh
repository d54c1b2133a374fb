#!/usr/bin/env bash
# Many runs in one directory at once, while the values file is replaced
# (atomically, by mv) between prepared sets of values with different
# results: a reader of the result files never sees anything but a whole
# line that some run writes, a reader that holds a shared flock on the
# directory sees all fifteen files from one run, each run ends normally,
# and afterwards the fifteen are one set and nothing else is left behind.
# Needs root (as the other limit tests: a scratch directory of its own
# with nothing else running in it), cc and flock; skipped otherwise.
set -u
binary=$(realpath "$1")
helpers=$(dirname "$(realpath "$0")")/helpers
if [ "$(id -u)" != 0 ] || ! command -v cc >/dev/null 2>&1 || ! command -v flock >/dev/null 2>&1; then
  echo "needs root, cc and flock; skipped"
  exit 77
fi
scratch=$(mktemp -d); chmod 755 "$scratch"
background=()
cleanup() { local p; for p in "${background[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$scratch"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cc -O2 -o "$scratch/result_sets" "$helpers/result_sets.c" || { fail "result_sets does not build"; exit 1; }
names=(ARI GEO HAR QRA QRB QR1 QR2 QR3 STA STB STU STV ALL ANZ SUM)
sets=4 runs_at_once=30 rounds=20

# The prepared sets: the same number of lines (the program counts the
# lines before it reads them), different values; each set's fifteen
# files as a run on it alone writes them.
for ((k = 0; k < sets; k++)); do
  mkdir "$scratch/set$k"
  printf '40\r\n' >"$scratch/set$k/KORVANEX.DAT"
  awk -v k=$k 'BEGIN { for (i = 1; i <= 9; i++) printf "%d\r\n", (k + 1) * i * i + k }' \
    >"$scratch/set$k/KORVANEX.WRT"
  (cd "$scratch/set$k" && "$binary" </dev/null >/dev/null 2>&1) || fail "set $k: the run failed"
done
for ((k = 1; k < sets; k++)); do
  cmp -s "$scratch/set0/KORVANEX.ARI" "$scratch/set$k/KORVANEX.ARI" && fail "set $k: the same results as set 0"
done

d="$scratch/shared"; mkdir "$d"
cp "$scratch/set0/"KORVANEX.* "$d/"
set_dirs=()
for ((k = 0; k < sets; k++)); do set_dirs+=("$scratch/set$k"); done
stop="$scratch/stop"

"$scratch/result_sets" poll "$d" "$stop" "${set_dirs[@]}" >"$scratch/poll.out" 2>&1 &
readers=($!)
"$scratch/result_sets" poll-locked "$d" "$stop" "${set_dirs[@]}" >"$scratch/locked.out" 2>&1 &
readers+=($!)
(
  while [ ! -e "$stop" ]; do
    for ((k = 0; k < sets; k++)); do
      cp "$scratch/set$k/KORVANEX.WRT" "$scratch/values.new" && mv -f "$scratch/values.new" "$d/KORVANEX.WRT"
    done
  done
) &
swapper=$!
background=("${readers[@]}" "$swapper")

# Each round starts its runs at the same moment: each waits for a line on
# a pipe that all of them share, and the lines are written at once.
mkfifo "$scratch/gate"
exec 9<>"$scratch/gate"
declare -A statuses=()
for ((round = 1; round <= rounds; round++)); do
  pids=()
  for ((i = 0; i < runs_at_once; i++)); do
    ( read -r -u 9 _; exec "$binary" -C "$d" </dev/null >/dev/null 2>>"$scratch/err" ) &
    pids+=($!)
  done
  printf '\n%.0s' $(seq $runs_at_once) >&9
  for p in "${pids[@]}"; do
    wait "$p"; s=$?
    statuses[$s]=$((${statuses[$s]:-0} + 1))
  done
done
exec 9>&-
touch "$stop"
for p in "${readers[@]}"; do wait "$p" || fail "a reader saw a wrong reading (below)"; done
wait "$swapper"
cat "$scratch/poll.out" "$scratch/locked.out"

summary=""
for s in "${!statuses[@]}"; do summary+=" status $s: ${statuses[$s]}"; done
echo "$((rounds * runs_at_once)) runs:$summary"
for s in "${!statuses[@]}"; do
  [ "$s" = 0 ] || fail "${statuses[$s]} runs ended with status $s"
done
[ -s "$scratch/err" ] && { fail "standard error of the runs:"; sort "$scratch/err" | uniq -c | head -5; }

one_set=
for ((k = 0; k < sets; k++)); do
  [ "$("$scratch/result_sets" once "$d" "$scratch/set$k" 2>/dev/null)" = 000000000000000 ] && one_set=$k
done
[ -n "$one_set" ] ||
  fail "afterwards the fifteen files are not one set: $("$scratch/result_sets" once "$d" "${set_dirs[@]}") (the first set each file equals)"
left=$(cd "$d" && ls -A | grep -v -x -e KORVANEX.DAT -e KORVANEX.WRT $(printf -- '-e KORVANEX.%s ' "${names[@]}"))
[ -z "$left" ] || fail "left behind in the directory: $(echo $left)"

[ "$failures" = 0 ] || exit 1
echo "all checks passed"
