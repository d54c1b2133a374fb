#!/usr/bin/env bash
# The link-swap race in a shared directory: another user who may write
# into the directory keeps exchanging a regular file of his at a result
# (or input) file's name with his symbolic link to a file outside, while
# korvanex runs there again and again. Whatever the timing, the file
# outside is never written, cut or read: each run ends 0 or 75, and the
# target keeps its content, size and times. Also, a planted link at an
# input file's name is refused, even for root, and what it points at never
# reaches the report. Needs root, setpriv and cc; skipped otherwise.
set -u
binary=$(realpath "$1")
helpers=$(dirname "$(realpath "$0")")/helpers
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null 2>&1 || ! command -v cc >/dev/null 2>&1; then
  echo "needs root, setpriv and cc; skipped"
  exit 77
fi
scratch=$(mktemp -d); chmod 755 "$scratch"
swapper=
cleanup() { [ -n "$swapper" ] && kill "$swapper" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cc -O2 -o "$scratch/swap_links" "$helpers/swap_links.c" || { fail "swap_links does not build"; exit 1; }

runner=65534   # runs korvanex in the second half
intruder=12345 # swaps the links
as_runner() { setpriv --reuid=$runner --regid=$runner --clear-groups "$@"; }

# A build with the sanitizers takes several times as long for a run; it is
# here for memory faults, which a quarter of the runs meet as well.
slower=1
ldd "$binary" 2>/dev/null | grep -q libasan && slower=4

# What must not change about a file: size, modification and change time,
# content.
fingerprint() { stat -c '%s %y %z' "$1"; md5sum <"$1"; }

# race WHO MODE RUNS TARGET NAME...: korvanex run RUNS times by WHO (root
# or runner) in a fresh world-writable directory of that MODE, while the
# intruder swaps each NAME with his link to TARGET. Before each run the bait and the
# link are laid out anew, so that a run that replaced a name with its own
# file does not end the race for the runs after it.
race() {
  local who=$1 mode=$2 runs=$(($3 / slower)) target=$4; shift 4
  local d="$scratch/shared-$who" i status secret_runs
  mkdir "$d"; chmod "$mode" "$d"
  printf '10\r\n' >"$d/KORVANEX.DAT"; printf '1\r\n2\r\n3\r\n4\r\n' >"$d/KORVANEX.WRT"
  [ "$who" = runner ] && chown $runner:$runner "$d/KORVANEX.DAT" "$d/KORVANEX.WRT"
  "$scratch/swap_links" plant "$d" $intruder "$target" "$@" || { fail "$who: no bait"; return; }
  local before; before=$(fingerprint "$target")
  touch -r "$target" "$scratch/ref"
  setpriv --reuid=$intruder --regid=$intruder --clear-groups \
    "$scratch/swap_links" swap "$d" "$@" </dev/null >/dev/null 2>&1 &
  swapper=$!
  local -A statuses=()
  local hits=0 first_hit=
  : >"$scratch/out"
  cd "$d" || return
  for ((i = 1; i <= runs; i++)); do
    "$scratch/swap_links" plant "$d" $intruder "$target" "$@"
    echo "== run $i" >>"$scratch/out"
    if [ "$who" = runner ]; then as_runner "$binary" </dev/null >>"$scratch/out" 2>>"$scratch/err"
    else "$binary" </dev/null >>"$scratch/out" 2>>"$scratch/err"; fi
    status=$?
    statuses[$status]=$((${statuses[$status]:-0} + 1))
    if [ "$target" -nt "$scratch/ref" ] || [ "$scratch/ref" -nt "$target" ]; then
      hits=$((hits + 1)); [ -n "$first_hit" ] || first_hit="run $i (status $status): $(od -An -c "$target" | tr -s ' ' | head -2)"
      cp "$scratch/target.orig" "$target"; touch -r "$scratch/ref" "$target"
    fi
  done
  cd "$scratch" || return
  kill "$swapper"; wait "$swapper" 2>/dev/null; swapper=
  local summary="" s
  for s in "${!statuses[@]}"; do summary+=" status $s: ${statuses[$s]}"; done
  echo "$who, mode $mode, $runs runs, swapping $*:$summary"
  for s in "${!statuses[@]}"; do
    [ "$s" = 0 ] || [ "$s" = 75 ] || fail "$who: ${statuses[$s]} runs ended with status $s"
  done
  [ "$hits" = 0 ] || fail "$who: the target was written in $hits runs, first in $first_hit"
  [ "$hits" != 0 ] || [ "$(fingerprint "$target")" = "$before" ] || fail "$who: the target changed"
  secret_runs=$(awk '/^== run/ { run = $3 } /4711/ { print run }' "$scratch/out" | sort -un | head -5 | tr '\n' ' ')
  [ -z "$secret_runs" ] || fail "$who: the link's target reached the report in runs $secret_runs"
  sort "$scratch/err" | uniq -c | sed 's/^/  stderr: /' | head -8
  rm -f "$scratch/err"
  rm -rf "$d"
}

# As root: the target is root's own file outside, which root may write
# anyway, so only the program stands between the link and the file. The
# values file is swapped too, with a link to a file only root may read.
mkdir "$scratch/outside"
printf '4711.5\n4712.5\n' >"$scratch/outside/secret"; chmod 600 "$scratch/outside/secret"
printf 'root file, 4711\n' >"$scratch/outside/target"; chmod 644 "$scratch/outside/target"
cp -p "$scratch/outside/target" "$scratch/target.orig"
race root 1777 2000 "$scratch/outside/target" KORVANEX.ARI KORVANEX.QR2 KORVANEX.SUM
# The input side as a separate race: its link points at the secret.
cp -p "$scratch/outside/secret" "$scratch/target.orig"
race root 1777 300 "$scratch/outside/secret" KORVANEX.WRT KORVANEX.GEO

# As the runner: the target is the runner's own mode-600 file in a home
# the intruder cannot enter.
mkdir -m 700 "$scratch/home"; chown $runner:$runner "$scratch/home"
printf 'own file, 4711\n' >"$scratch/home/own"; chmod 600 "$scratch/home/own"
chown $runner:$runner "$scratch/home/own"
cp -p "$scratch/home/own" "$scratch/target.orig"
race runner 1777 1000 "$scratch/home/own" KORVANEX.ARI KORVANEX.HAR KORVANEX.ANZ KORVANEX.SUM
# Without the sticky bit, where the kernel's guard of links in sticky
# directories (fs.protected_symlinks) does not stand in for the program's.
race runner 0777 300 "$scratch/home/own" KORVANEX.ARI KORVANEX.SUM

# A link planted at an input file's name is not followed, not even by
# root, and the file it points at never reaches the report.
for name in KORVANEX.DAT KORVANEX.WRT; do
  d="$scratch/planted-${name#KORVANEX.}"; mkdir "$d"; chmod 1777 "$d"
  printf '10\r\n' >"$d/KORVANEX.DAT"; printf '1\r\n2\r\n' >"$d/KORVANEX.WRT"
  rm "$d/$name"; ln -s "$scratch/outside/secret" "$d/$name"; chown -h $intruder:$intruder "$d/$name"
  (cd "$d" && "$binary" </dev/null >"$scratch/out" 2>"$scratch/err")
  status=$?
  [ "$status" = 75 ] || fail "planted $name: status $status, expected 75"
  [ "$(cat "$scratch/err")" = "korvanex: $name: Symbolic link owned by another user, not followed" ] ||
    fail "planted $name: standard error '$(cat "$scratch/err")'"
  ! grep -q 4711 "$scratch/out" || fail "planted $name: the secret is in the report: $(grep -a 4711 "$scratch/out" | tr -d '\r')"
  [ -L "$d/$name" ] || fail "planted $name: the link was replaced"
done

[ "$failures" = 0 ] || exit 1
echo "all checks passed"
