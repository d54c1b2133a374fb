#!/usr/bin/env bash
# korvanex in directories that others can write to, on a full disk and
# with a values file of 2 GiB: no file outside the
# directory is touched, no input file is overwritten, a result file holds
# its old line or its new one (never nothing), and every refusal names its
# file. Needs root, to run korvanex as other users (setpriv) and to mount a
# small file system; skipped otherwise.
set -u
binary=$(realpath "$1")
examples=$(realpath "$2")
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null 2>&1; then
  echo "needs root and setpriv; skipped"
  exit 77
fi
scratch=$(mktemp -d); chmod 755 "$scratch"
cleanup() { mountpoint -q "$scratch/small" 2>/dev/null && umount "$scratch/small"; rm -rf "$scratch"; }
trap cleanup EXIT
# The result files in their order, from the program's table of them.
read -r -a names <<<"${KORVANEX_RESULT_FILES:?the result file names, from the build}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

runner=65534   # runs korvanex
intruder=12345 # plants links in the runner's directory
as_runner() { setpriv --reuid=$runner --regid=$runner --clear-groups "$@"; }

# run DIR [as_runner]: korvanex in DIR; sets status, out, err.
run() {
  local dir=$1; shift
  (cd "$dir" && "$@" "$binary" </dev/null >"$scratch/out" 2>"$scratch/err")
  status=$?
  err=$(cat "$scratch/err")
}
expect() {  # case expected-status expected-stderr
  [ "$status" = "$2" ] || fail "$1: status $status, expected $2"
  [ "$err" = "$3" ] || fail "$1: standard error '$err', expected '$3'"
}
holds() {  # case file expected-content (without CR LF; "-" for missing)
  if [ "$3" = - ]; then
    [ -e "$2" ] && fail "$1: $2 exists"
  elif [ "$(cat "$2" 2>/dev/null)" != "$3"$'\r' ]; then
    fail "$1: $2 holds '$(od -An -c "$2" 2>/dev/null | tr -s ' ')', expected '$3'"
  fi
}
# A directory of the runner's that anyone may write to, with the example.
shared_dir() {
  local d
  d=$(mktemp -d "$scratch/shared.XXXX")
  cp "$examples/KORVANEX.DAT" "$examples/KORVANEX.WRT" "$d/"
  chown -R $runner:$runner "$d"; chmod 777 "$d"
  echo "$d"
}
# The input files' identity, size, time and first megabyte.
values_sum() {
  local f
  for f in "$1/KORVANEX.WRT" "$1/KORVANEX.DAT"; do
    stat -c '%i %s %Y' "$f"; head -c 1048576 "$f" | md5sum
  done
}

# A link planted by another user is not followed, whoever runs korvanex;
# the runner's own link is.
mkdir "$scratch/home"; chown $runner:$runner "$scratch/home"
for who in runner root; do
  d=$(shared_dir)
  printf 'profile\n' >"$scratch/home/profile"; chown $runner:$runner "$scratch/home/profile"
  ln -s "$scratch/home/profile" "$d/KORVANEX.ARI"; chown -h $intruder:$intruder "$d/KORVANEX.ARI"
  before=$(values_sum "$d")
  if [ $who = runner ]; then run "$d" as_runner; else run "$d"; fi
  expect "foreign link, run by $who" 75 \
    "korvanex: KORVANEX.ARI: Symbolic link owned by another user, not followed"
  [ "$(cat "$scratch/home/profile")" = profile ] || fail "foreign link, run by $who: target written"
  [ "$(values_sum "$d")" = "$before" ] || fail "foreign link, run by $who: an input file changed"
  holds "foreign link, run by $who" "$d/KORVANEX.GEO" -
  grep -q '^Pfad-/Datei-Zugriffsfehler in Zeile' "$scratch/out" ||
    fail "foreign link, run by $who: no message line"
done
d=$(shared_dir)
printf 'old\r\n' >"$scratch/home/own"; chown $runner:$runner "$scratch/home/own"
ln -s "$scratch/home/own" "$d/KORVANEX.ARI"; chown -h $runner:$runner "$d/KORVANEX.ARI"
run "$d" as_runner
expect "own link" 0 ""
holds "own link" "$scratch/home/own" 25
[ -L "$d/KORVANEX.ARI" ] || fail "own link: the link was replaced"

# A result name that is a second name of an input file, by a hard link or
# by the runner's own symbolic link, is never written.
for kind in hard symbolic; do
  d=$(shared_dir)
  if [ $kind = hard ]; then ln "$d/KORVANEX.WRT" "$d/KORVANEX.GEO"
  else ln -s KORVANEX.WRT "$d/KORVANEX.GEO"; chown -h $runner:$runner "$d/KORVANEX.GEO"; fi
  before=$(values_sum "$d")
  run "$d" as_runner
  expect "$kind link to the values file" 75 \
    "korvanex: KORVANEX.GEO: The same file as an input file, not written"
  [ "$(values_sum "$d")" = "$before" ] || fail "$kind link to the values file: an input file changed"
  holds "$kind link to the values file" "$d/KORVANEX.ARI" 25
  holds "$kind link to the values file" "$d/KORVANEX.HAR" -
done

# A write that finds no room leaves the file as it was: a file that held a
# result keeps it, a missing one stays missing, the earlier files hold their
# new line, and no new file is left beside them. The disk is a small file
# system filled up; each new line takes a page until the old file it
# replaces gives its own back, so the three missing files before QRA get the
# three pages left free and QRA finds none.
mkdir "$scratch/small"
if mount -t tmpfs -o size=256k tmpfs "$scratch/small" 2>/dev/null; then
  for stop in ARI QRA; do
    d="$scratch/small/$stop"; mkdir "$d"
    cp "$examples/KORVANEX.DAT" "$examples/KORVANEX.WRT" "$d/"
    # At ARI that file is missing, at QRA the files in front of it; every
    # other holds 1.
    missing=()
    if [ $stop = ARI ]; then
      missing=(KORVANEX.ARI)
    else
      for f in "${names[@]}"; do [ "$f" = KORVANEX.QRA ] && break; missing+=("$f"); done
    fi
    for f in "${names[@]}"; do
      [[ " ${missing[*]} " == *" $f "* ]] || printf '1\r\n' >"$d/$f"
    done
    for pad in "${missing[@]}"; do head -c 4096 /dev/zero >"$scratch/small/pad.${pad#KORVANEX.}"; done
    dd if=/dev/zero of="$scratch/small/fill.$stop" bs=4096 2>/dev/null
    [ $stop = QRA ] && rm "$scratch/small"/pad.*
    run "$d"
    expect "full disk at $stop" 61 "korvanex: KORVANEX.$stop: No space left on device"
    if [ $stop = QRA ]; then
      holds "full disk at QRA" "$d/KORVANEX.ARI" 25
      holds "full disk at QRA" "$d/KORVANEX.HAR" 22
      holds "full disk at QRA" "$d/KORVANEX.QRA" 1
    else
      holds "full disk at ARI" "$d/KORVANEX.ARI" -
    fi
    holds "full disk at $stop" "$d/KORVANEX.QRB" 1
    holds "full disk at $stop" "$d/KORVANEX.SUM" 1
    leftover=$(find "$d" -name '.KORVANEX.*')
    [ -z "$leftover" ] || fail "full disk at $stop: left behind: $leftover"
    rm -f "$scratch/small"/fill.* "$scratch/small"/pad.*
  done
  umount "$scratch/small"
else
  echo "no tmpfs mount here: the full-disk cases are left to the unit tests"
fi

# 2 GiB of values file, 32,769 newlines and then a hole (NUL bytes, which
# line reading passes over): error 6 is decided by the count of 32,768
# lines, which stops there instead of reading on to the end.
d=$(shared_dir)
head -c 32769 /dev/zero | tr '\0' '\n' >"$d/KORVANEX.WRT"
truncate -s 2G "$d/KORVANEX.WRT"
before=$(values_sum "$d")
run "$d"
expect "2 GiB values file" 6 "korvanex: KORVANEX.WRT:16384: more than 16,383 values; --accurate reads any number of values"
grep -q $'^\x9aberlauf in Zeile' "$scratch/out" || fail "2 GiB values file: no message line"
[ "$(values_sum "$d")" = "$before" ] || fail "2 GiB values file: an input file changed"
holds "2 GiB values file" "$d/KORVANEX.ARI" -

[ "$failures" = 0 ] || exit 1
echo "all checks passed"
