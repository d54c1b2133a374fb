#!/usr/bin/env bash
# korvanex started with standard input, output or error closed (2>&-, >&-,
# <&-): the stream is opened on /dev/null before anything else, so no file
# of the run takes its descriptor. Every file of the directory afterwards
# holds exactly its expected bytes, also when the run writes a message to
# the closed standard error, and the status is that of a run with every
# stream open.
set -u
binary=$(realpath "$1")
examples=$(realpath "$2")
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The result files in their order, from the program's table of them.
read -r -a names <<<"${KORVANEX_RESULT_FILES:?the result file names, from the build}"
# The results of the worked example, in the order the run writes them.
worked=(25 23 22 22 28 19 25 31 25 25 25 25 25 " 4 " " 10 ")

# setup DIR BLOCKED: the example with every result file at its old line; the
# result file BLOCKED (if any) is a directory, so that writing it fails with
# a message on standard error. Writes the files expected afterwards to
# DIR.expected.
setup() {
  local d=$1 blocked=$2 i reached=1
  mkdir "$d" "$d.expected"
  for dir in "$d" "$d.expected"; do
    cp "$examples/KORVANEX.DAT" "$examples/KORVANEX.WRT" "$dir/"
  done
  for i in "${!names[@]}"; do
    printf 'old\r\n' >"$d/${names[i]}"
    if [ "${names[i]}" = "$blocked" ]; then
      rm "$d/${names[i]}"
      mkdir "$d/${names[i]}" "$d.expected/${names[i]}"
      reached=0
    elif [ $reached = 1 ]; then
      printf '%s\r\n' "${worked[i]}" >"$d.expected/${names[i]}"
    else
      printf 'old\r\n' >"$d.expected/${names[i]}"
    fi
  done
}

n=0
# blocked|status|standard error
while IFS='|' read -r blocked status message; do
  for closed in '2>&-' '>&-' '<&-'; do
    what="$closed${blocked:+, $blocked a directory}"
    d=$scratch/run$((++n))
    setup "$d" "$blocked"
    case $closed in
      '2>&-') (cd "$d" && exec "$binary" </dev/null >"$d.out" 2>&-) ;;
      '>&-') (cd "$d" && exec "$binary" </dev/null >&- 2>"$d.err") ;;
      '<&-') (cd "$d" && exec "$binary" <&- >"$d.out" 2>"$d.err") ;;
    esac
    got=$?
    [ "$got" = "$status" ] || fail "$what: status $got, expected $status"
    diff -r "$d.expected" "$d" >"$d.diff" 2>&1 || {
      fail "$what: the files differ:"; sed 's/^/    /' "$d.diff"
    }
    if [ -e "$d.err" ] && [ "$(cat "$d.err")" != "$message" ]; then
      fail "$what: standard error '$(cat "$d.err")', expected '$message'"
    fi
    if [ -e "$d.out" ] && ! grep -qa '^Messwerte: 4 ' "$d.out"; then
      fail "$what: no report on standard output"
    fi
  done
done <<'CASES'
|0|
KORVANEX.QR2|75|korvanex: KORVANEX.QR2: Is a directory
CASES

[ "$failures" = 0 ] || exit 1
echo "all checks passed"
