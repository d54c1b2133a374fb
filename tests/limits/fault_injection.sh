#!/usr/bin/env bash
# Faults in the calls that write the result files: a preloaded shim makes
# the n-th call of one libc function fail with a chosen errno, store only
# half (a short write), or kill the process, for every n that a run
# reaches. Whatever call fails, every result file holds its old line or
# its new one (never nothing, part of one or NUL bytes), the files before
# the failing one are new and the rest old, a fault of a result file ends
# the run with its error and names the file, status 0 means all fifteen are
# new, and no replacement file is left behind (a kill may leave one).
# Then the file size limit (prlimit, ulimit -f). Needs root (to keep the
# owner of a replaced file and to run as another user in a read-only
# directory), setpriv and cc; skipped otherwise.
set -u
binary=$(realpath "$1")
examples=$(realpath "$2")
helpers=$(dirname "$(realpath "$0")")/helpers
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null 2>&1 || ! command -v cc >/dev/null 2>&1 ||
   ! command -v prlimit >/dev/null 2>&1; then
  echo "needs root, setpriv, prlimit and cc; skipped"
  exit 77
fi
scratch=$(mktemp -d); chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cc -shared -fPIC -O1 -o "$scratch/shim.so" "$helpers/fault_shim.c" -ldl &&
  cc -O2 -o "$scratch/result_sets" "$helpers/result_sets.c" || { fail "the helpers do not build"; exit 1; }
names=(ARI GEO HAR QRA QRB QR1 QR2 QR3 STA STB STU STV ALL ANZ SUM)
runner=65534

# The old set: every result file holds 777, which no run on the example
# writes; the new set: what a run without a fault writes.
mkdir "$scratch/old"
cp "$examples/KORVANEX.DAT" "$examples/KORVANEX.WRT" "$scratch/old/"
for n in "${names[@]}"; do printf '777\r\n' >"$scratch/old/KORVANEX.$n"; done
cp -a "$scratch/old" "$scratch/new"
(cd "$scratch/new" && "$binary" </dev/null >/dev/null 2>&1) || fail "the run without a fault failed"
[ "$("$scratch/result_sets" once "$scratch/new" "$scratch/old" 2>/dev/null)" = XXXXXXXXXXXXXXX ] ||
  fail "the run without a fault left an old line"

# --- Without a fault: a result file is replaced whole, keeping the old
# file's mode and owner; in a directory the runner may not write, a file
# the runner may write is written in place.
d="$scratch/modes"; cp -a "$scratch/old" "$d"
modes=(600 640 666 604 644)
for i in "${!names[@]}"; do
  chmod "${modes[$((i % 5))]}" "$d/KORVANEX.${names[$i]}"
  [ $((i % 2)) = 0 ] && chown 12345:23456 "$d/KORVANEX.${names[$i]}"
done
before=$(cd "$d" && stat -c '%n %a %u %g' KORVANEX.???)
inodes=$(cd "$d" && stat -c '%n %i' KORVANEX.???)
(cd "$d" && "$binary" </dev/null >/dev/null 2>"$scratch/err"); status=$?
[ "$status" = 0 ] || fail "replacing files of other modes and owners: status $status: $(cat "$scratch/err")"
[ "$(cd "$d" && stat -c '%n %a %u %g' KORVANEX.???)" = "$before" ] ||
  fail "replacing: modes or owners changed: $(diff <(echo "$before") <(cd "$d" && stat -c '%n %a %u %g' KORVANEX.???) | grep '^>' | tr '\n' ' ')"
[ "$("$scratch/result_sets" once "$d" "$scratch/new")" = 000000000000000 ] || fail "replacing: not all new"
same=$(comm -12 <(echo "$inodes" | grep -v -e DAT -e WRT) <(cd "$d" && stat -c '%n %i' KORVANEX.???) | cut -d' ' -f1)
[ -z "$same" ] || fail "replacing: written in place, not replaced: $(echo $same)"

d="$scratch/readonly"; cp -a "$scratch/old" "$d"; chown -R $runner:$runner "$d"; chown root:root "$d"; chmod 555 "$d"
inodes=$(cd "$d" && stat -c '%n %i' KORVANEX.???)
(cd "$d" && setpriv --reuid=$runner --regid=$runner --clear-groups "$binary" </dev/null >/dev/null 2>"$scratch/err")
status=$?
[ "$status" = 0 ] || fail "read-only directory: status $status: $(cat "$scratch/err")"
[ "$("$scratch/result_sets" once "$d" "$scratch/new")" = 000000000000000 ] || fail "read-only directory: not all new"
[ "$(cd "$d" && stat -c '%n %i' KORVANEX.???)" = "$inodes" ] || fail "read-only directory: a file was replaced"

# --- The injections.
# The status that an errno gives.
status_of() { case $1 in ENOSPC|EFBIG) echo 61 ;; EIO) echo 57 ;; *) echo 75 ;; esac; }
index_of() { local i; for i in "${!names[@]}"; do [ "${names[$i]}" = "$1" ] && echo "$i"; done; }
result_name='^\.?KORVANEX\.(ARI|GEO|HAR|QRA|QRB|QR1|QR2|QR3|STA|STB|STU|STV|ALL|ANZ|SUM)(\.[A-Za-z0-9]{6})?$'
checked=0

# inject CALL ACTION N: one run with the N-th call of CALL made to ACTION;
# every finding names the injection, the call it hit and what was seen.
# In place (a directory the runner may not write, files the runner may):
# the runner's run, with the shim set only for korvanex, not for setpriv.
in_place=
prepare() {
  rm -rf "$1"; cp -a "$scratch/old" "$1"; rm -f "$scratch/traces/trace"
  if [ -n "$in_place" ]; then chown -R $runner:$runner "$1"; chown root:root "$1"; chmod 555 "$1"; fi
}
korvanex_with() {  # DIR VARIABLE=VALUE...
  local d=$1; shift
  if [ -n "$in_place" ]; then
    (cd "$d" && exec setpriv --reuid=$runner --regid=$runner --clear-groups \
       env LD_PRELOAD="$preload" KX_FAULT_TRACE="$scratch/traces/trace" "$@" "$binary")
  else
    (cd "$d" && exec env LD_PRELOAD="$preload" KX_FAULT_TRACE="$scratch/traces/trace" "$@" "$binary")
  fi
}
mkdir -m 1777 "$scratch/traces"
# A build with AddressSanitizer needs its runtime first among the preloads.
asan=$(ldd "$binary" 2>/dev/null | awk '/libasan\.so/ { print $3 }')
preload="${asan:+$asan:}$scratch/shim.so"

inject() {
  local call=$1 action=$2 n=$3 d="$scratch/run" status hit="" marks leftovers what
  prepare "$d"
  # (The shell's own notice of a killed run goes to /dev/null.)
  { korvanex_with "$d" KX_FAULT_CALL="$call" KX_FAULT_AT="$n" KX_FAULT_DO="$action" \
      </dev/null >"$scratch/out" 2>"$scratch/err"; } 2>/dev/null
  status=$?
  checked=$((checked + 1))
  [ -f "$scratch/traces/trace" ] && hit=$(grep -v ' passed$' "$scratch/traces/trace" | head -1)
  marks=$("$scratch/result_sets" once "$d" "$scratch/old" "$scratch/new" 2>"$scratch/torn")
  local dotfiles=("$d"/.[!.]*) err_text=""
  [ -e "${dotfiles[0]}" ] && leftovers=${dotfiles[*]##*/} || leftovers=""
  read -r -d '' err_text <"$scratch/err"
  what="${in_place:+in place: }$call $action at call $n (${hit:-not reached}): status $status, files $marks (0 old, 1 new), stderr '${err_text%$'\n'}'"
  # Written in place, a file whose cut (ftruncate) fails keeps the rest of
  # its old line behind the new one: there is nothing left to undo it with.
  if [ -s "$scratch/torn" ] && ! { [ -n "$in_place" ] && [ "$call" = ftruncate ] && [ "$status" = 57 ]; }; then
    fail "$what: a file holds neither line: $(tr '\n' ' ' <"$scratch/torn")"
  fi
  [[ "$marks" =~ ^1*0*$ ]] || [[ "$marks" == *X* ]] || fail "$what: an old file before a new one"
  local new=${marks%%0*}; new=${#new}
  if [ "$action" = KILL ] && [ -n "$hit" ]; then
    [ "$status" = 137 ] || fail "$what: not killed"
    [ -z "$leftovers" ] || [[ "$leftovers" =~ ^\.KORVANEX\.[A-Z0-9]{3}\.[A-Za-z0-9]{6}$ ]] ||
      fail "$what: left behind: $(echo $leftovers)"
    return
  fi
  [ -z "$leftovers" ] || fail "$what: left behind: $(echo $leftovers)"
  if [ "$status" = 0 ]; then
    [ "$marks" = 111111111111111 ] || fail "$what: status 0, yet not all new"
    [ ! -s "$scratch/err" ] || fail "$what: status 0 with a message"
  else
    grep -q '^korvanex: ' "$scratch/err" || fail "$what: an error without a message on standard error"
    grep -q '^korvanex: standard output: ' "$scratch/err" ||
      grep -aq ' in Modul KORVANEX an Adresse ' "$scratch/out" || fail "$what: no message line in the report"
  fi
  # Which file the call was on decides what the run must do.
  [ -n "$hit" ] || { [ "$status" = 0 ] || fail "$what: failed without a fault"; return; }
  local path=${hit#* * }; path=${path% *}; local leaf=${path##*/}
  if [ "$action" = SHORT ]; then
    [ "$status" = 0 ] || fail "$what: a short write is not an error"
  elif [[ "$leaf" =~ $result_name ]]; then
    # A failed write, fsync, fchmod or rename of a result file, or the close
    # of one written to, means its line may not be stored: that must end
    # the run. Another call may fail harmlessly, but if the run ends by
    # it, it ends the same way.
    local name=${BASH_REMATCH[1]} i fn problems=""; i=$(index_of "$name")
    fn=${hit#* }; fn=${fn%% *}
    [ "$status" = 0 ] && { [[ " fstat lseek ftruncate open " == *" $call "* ]] || [ "$fn" = close ]; } && return
    [ "$status" = "$(status_of "$action")" ] || problems+="; expected status $(status_of "$action")"
    grep -q "^korvanex: KORVANEX.$name: " "$scratch/err" || problems+="; the message does not name KORVANEX.$name"
    # Before the rename the file keeps its old line; a fault on the file
    # under its own name may come after it.
    if [ "$new" != "$i" ] && { [[ "$leaf" == .* ]] || [ "$new" != $((i + 1)) ]; }; then
      problems+="; expected the $i files before KORVANEX.$name new"
    fi
    [ -z "$problems" ] || fail "$what${problems/#;/:}"
  elif [[ "$leaf" =~ ^KORVANEX\.(DAT|WRT)$ ]]; then
    [ "$status" = 0 ] || [ "$new" = 0 ] || fail "$what: a fault of an input file, yet result files written"
  elif [ "$path" = "$scratch/out" ] && [ "$call" = write ]; then
    [ "$status" = "$(status_of "$action")" ] && [ "$marks" = 111111111111111 ] ||
      fail "$what: a failed report, expected status $(status_of "$action") and all new"
  fi
}

injections=(
  "write ENOSPC" "write EIO" "write EFBIG" "write SHORT" "fstat EIO" "ftruncate EIO" "lseek EIO"
  "close EIO" "fsync EIO" "rename EIO" "fchmod EPERM" "open EIO" "open EACCES"
)
for call in write fstat ftruncate lseek close fsync rename fchmod open; do injections+=("$call KILL"); done
# run_injections INJECTION...: each at every call that a run without a
# fault makes of its function.
run_injections() {
  local injection call action calls n before
  for injection in "$@"; do
    read -r call action <<<"$injection"
    prepare "$scratch/count"
    korvanex_with "$scratch/count" KX_FAULT_CALL="$call" KX_FAULT_AT=0 </dev/null >/dev/null 2>&1
    calls=$( [ -f "$scratch/traces/trace" ] && wc -l <"$scratch/traces/trace" || echo 0)
    before=$failures
    for ((n = 1; n <= calls; n++)); do inject "$call" "$action" "$n"; done
    echo "${in_place:+in place: }$call $action: $calls calls, $((failures - before)) findings"
  done
}
# A preloaded library reaches only a program linked against the shared C
# library: with no write seen, every injection below would pass unchecked.
prepare "$scratch/count"
korvanex_with "$scratch/count" KX_FAULT_CALL=write KX_FAULT_AT=0 </dev/null >/dev/null 2>&1
[ -s "$scratch/traces/trace" ] ||
  { fail "the shim saw no write: $binary does not use the shared C library"; exit 1; }
run_injections "${injections[@]}"
# Written in place, a file cannot be both old and new at a kill; the
# errors still leave it whole (but for a failed cut, above).
in_place=yes
run_injections "write ENOSPC" "write EIO" "fstat EIO" "ftruncate EIO" "lseek EIO"
in_place=

# --- The file size limit: 2 bytes lets no result line through, 0 blocks
# no byte. A file that held a line keeps it; one that did not exist is
# not left behind. The report goes to /dev/null and the messages through
# a pipe, where the limit does not reach.
for limit in "prlimit --fsize=2" "ulimit -f 0"; do
  for old in kept missing; do
    d="$scratch/limit"; rm -rf "$d"; cp -a "$scratch/old" "$d"
    [ $old = missing ] && rm "$d"/KORVANEX.{ARI,GEO,HAR,QRA,QRB,QR1,QR2,QR3,STA,STB,STU,STV,ALL,ANZ,SUM}
    if [ "$limit" = "ulimit -f 0" ]; then
      err=$(cd "$d" && ulimit -f 0 && "$binary" </dev/null 2>&1 >/dev/null; echo "status $?")
    else
      err=$(cd "$d" && prlimit --fsize=2 "$binary" </dev/null 2>&1 >/dev/null; echo "status $?")
    fi
    what="$limit, result files $old"
    [ "$err" = $'korvanex: KORVANEX.ARI: File too large\nstatus 61' ] || fail "$what: '$err', expected status 61 for KORVANEX.ARI"
    if [ $old = kept ]; then
      marks=$("$scratch/result_sets" once "$d" "$scratch/old" 2>&1)
      [ "$marks" = 000000000000000 ] || fail "$what: not all old: $marks"
      left=$(cd "$d" && ls -A | grep -v -x -e KORVANEX.DAT -e KORVANEX.WRT $(printf -- '-e KORVANEX.%s ' "${names[@]}"))
    else
      left=$(cd "$d" && ls -A | grep -v -x -e KORVANEX.DAT -e KORVANEX.WRT)
    fi
    [ -z "$left" ] || fail "$what: left behind: $(echo $left)"
  done
done

echo "$checked runs with a fault"
[ "$failures" = 0 ] || exit 1
echo "all checks passed"
