#!/usr/bin/env bash
# korvanex at 16,383 values under address-space limits from the least that
# lets the process load up to the most it needs: at each limit the run
# either goes through or ends with error 7 and its message line through the
# normal end of the run, never by an abort; the result files written by
# then hold their new line, the rest their old one. Then the same for starts
# with arguments at the least limits that load the program.
set -u
binary=$(realpath "$1")
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The result files in their order, from the program's table of them.
read -r -a names <<<"${KORVANEX_RESULT_FILES:?the result file names, from the build}"

mkdir "$scratch/data"
awk 'BEGIN { for (i = 0; i < 16383; i++) printf "%.3f\r\n", 1 + (i * 7919 % 1000) / 250 }' \
  >"$scratch/data/KORVANEX.WRT"
printf '20000\r\n' >"$scratch/data/KORVANEX.DAT"
for n in "${names[@]}"; do printf 'old\r\n' >"$scratch/data/$n"; done
# The results of a run without a limit.
cp -r "$scratch/data" "$scratch/free"
(cd "$scratch/free" && "$binary" </dev/null >"$scratch/free.out" 2>&1) || fail "run without a limit"

went_through=0; out_of_memory=0; run_loaded=0
for limit in $(seq 1000 50 12000); do
  d="$scratch/at$limit"
  cp -r "$scratch/data" "$d"
  { (cd "$d" && ulimit -v "$limit" && exec "$binary" </dev/null >"$d.out" 2>"$d.err"); } 2>/dev/null
  status=$?
  if [ "$status" = 127 ] && grep -q -e 'error while loading shared libraries' -e 'cannot allocate TLS' \
       -e 'Cannot allocate TLS block' "$d.err"; then
    continue  # too little to load the program at all
  fi
  # Too little to start: a crash in the C library's start, without a word,
  # only below the least limit that loaded the program.
  if [ "$run_loaded" = 0 ] && [ "$status" = 139 ] && [ ! -s "$d.out" ] && [ ! -s "$d.err" ]; then
    continue
  fi
  run_loaded=1
  case $status in
    0)
      went_through=$((went_through + 1))
      cmp -s "$d.out" "$scratch/free.out" || fail "$limit KiB: the report differs" ;;
    7)
      out_of_memory=$((out_of_memory + 1))
      tail -n 1 "$d.out" | grep -q $'^Speicherkapazit\x84t reicht nicht aus' ||
        fail "$limit KiB: no message line: $(tail -n 1 "$d.out")" ;;
    *) fail "$limit KiB: status $status: $(head -c 200 "$d.err")" ;;
  esac
  [ -s "$d.err" ] && fail "$limit KiB: standard error: $(head -c 200 "$d.err")"
  # The new lines form a prefix of the result files, the old ones the rest.
  old_seen=0
  for n in "${names[@]}"; do
    if cmp -s "$d/$n" "$scratch/data/$n"; then
      old_seen=1
    elif [ $old_seen = 1 ] || ! cmp -s "$d/$n" "$scratch/free/$n"; then
      fail "$limit KiB: $n holds '$(od -An -c "$d/$n" | tr -s ' ')'"
    fi
  done
  rm -rf "$d" "$d.out" "$d.err"
done
[ "$went_through" -gt 0 ] || fail "no limit let the run go through"
[ "$out_of_memory" -gt 0 ] || fail "no limit ran out of memory"

# With arguments, from the least limit that loads the program up to the first
# that lets the example go through: the command line is read under the
# memory handler too, so every start gives its usual answer or error 7 and
# its message line, never an abort. Each form: arguments|status when memory
# suffices.
mkdir "$scratch/example"
cp "$2/KORVANEX.DAT" "$2/KORVANEX.WRT" "$scratch/example/" || fail "no example data"
"$binary" --help >"$scratch/help.out" 2>&1 </dev/null || fail "--help without a limit"
# A static program that gets too little to start ends in the C library's
# start before main: status 127 with the C library's word, or a crash
# without a word (139); only below the least limit that loaded it.
loaded=0; args_out_of_memory=0; through_at=""
for limit in $(seq 1000 20 8000); do
  while IFS='|' read -r args usual; do
    # shellcheck disable=SC2086
    # (The shell's own notice of a crash goes to /dev/null.)
    { (ulimit -v "$limit" && exec "$binary" $args </dev/null >"$scratch/args.out" 2>"$scratch/args.err"); } 2>/dev/null
    status=$?
    if [ "$status" = 127 ] && grep -q -e 'error while loading shared libraries' -e 'cannot allocate TLS' \
         -e 'Cannot allocate TLS block' "$scratch/args.err"; then
      continue
    fi
    if [ "$loaded" = 0 ] && [ "$status" = 139 ] && [ ! -s "$scratch/args.out" ] && [ ! -s "$scratch/args.err" ]; then
      continue
    fi
    loaded=1
    if [ "$status" = 7 ]; then
      args_out_of_memory=$((args_out_of_memory + 1))
      tail -n 1 "$scratch/args.out" | grep -q $'^Speicherkapazit\x84t reicht nicht aus' ||
        fail "$limit KiB, '$args': no message line: $(tail -n 1 "$scratch/args.out")"
    elif [ "$status" != "$usual" ]; then
      fail "$limit KiB, '$args': status $status: $(head -c 200 "$scratch/args.err")"
    elif [ "$args" = --help ] && ! cmp -s "$scratch/args.out" "$scratch/help.out"; then
      fail "$limit KiB, --help: the usage differs"
    elif [ "${args#-C}" != "$args" ]; then
      through_at=$limit
    fi
  done <<CASES
-C $scratch/example|0
--help|0
--frobnicate|2
CASES
  [ -n "$through_at" ] && break
done
[ "$loaded" = 1 ] || fail "no limit up to 8000 KiB loaded the program"
[ "$args_out_of_memory" -gt 0 ] || fail "with arguments, no limit ran out of memory"
[ -n "$through_at" ] || fail "with -C, no limit up to 8000 KiB let the run go through"

[ "$failures" = 0 ] || exit 1
echo "all checks passed ($out_of_memory limits out of memory, $went_through went through;"
echo "with arguments $args_out_of_memory starts out of memory, -C went through from $through_at KiB)"
