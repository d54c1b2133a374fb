#!/usr/bin/env bash
# A file name on standard error cannot act on the terminal or forge a line:
# a name that holds control bytes or bytes that are no UTF-8 is written as
# a shell word that gives the name back, in every message that names a
# file (a failed open, a finding of the reading, -C); a plain name is
# written as it is.
set -u
binary=$(realpath "$1")
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_named CASE NAME: standard error ($scratch/err) is one line, holds
# no control byte, and the word after "korvanex: " is NAME as a shell word.
expect_named() {
  local what=$1 name=$2 line word back
  [ "$(wc -l <"$scratch/err")" = 1 ] || fail "$what: not one line: $(od -c "$scratch/err" | head -3)"
  LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$scratch/err" && fail "$what: a control byte on standard error"
  line=$(cat "$scratch/err")
  word=${line#korvanex: }
  word=${word%%: *}
  [[ $word == *:[0-9]* ]] && word=${word%:*}
  back=$(eval "printf '%s' $word")
  [ "$back" = "$name" ] || fail "$what: '$word' does not give the name back"
}

cd "$scratch" || exit 1
for name in $'bad\nname' $'\e[2J\e[Hx' $'caf\xe9' $'tab\there'; do
  "$binary" --values="$name" -q </dev/null 2>"$scratch/err"
  status=$?
  [ "$status" = 53 ] || fail "missing $(printf %q "$name"): status $status"
  expect_named "missing $(printf %q "$name")" "$name"

  printf 'x\r\n' >"$name"
  "$binary" --values="$name" -q --no-result-files </dev/null 2>"$scratch/err"
  expect_named "finding in $(printf %q "$name")" "$name"
  rm -f "$name"

  "$binary" -C "$name" </dev/null 2>"$scratch/err"
  status=$?
  [ "$status" = 2 ] || fail "-C $(printf %q "$name"): status $status"
  expect_named "-C $(printf %q "$name")" "$name"
done

# A plain name, blanks and quotes and all, is written as it is.
"$binary" --values="it's my file.txt" -q </dev/null 2>"$scratch/err"
[ "$(cat "$scratch/err")" = "korvanex: it's my file.txt: No such file or directory" ] ||
  fail "plain name: $(cat "$scratch/err")"

[ "$failures" = 0 ] || exit 1
echo "names on standard error: passed"
