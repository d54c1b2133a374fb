#!/usr/bin/env bash
# Plays one end-to-end case: copies the case's in/ folder to a scratch
# directory, runs korvanex there with standard input and output redirected
# (the arguments of the case's args file, one a line, when it has one; its
# stdin file as standard input, else none), and compares standard output,
# standard error, exit status and every file left in the directory with the
# case's stdout, stderr (empty when the case has none), status and out/
# folder, byte for byte.
set -u
binary=$1; case_dir=$2
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/work"
[ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$scratch/work/"
args=()
[ -f "$case_dir/args" ] && mapfile -t args <"$case_dir/args"
input=/dev/null
[ -f "$case_dir/stdin" ] && input=$case_dir/stdin
(cd "$scratch/work" && "$binary" "${args[@]}" <"$input" >"$scratch/stdout" 2>"$scratch/stderr")
status=$?
fail=0
expected_status=$(cat "$case_dir/status" 2>/dev/null || echo 0)
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; fail=1
fi
# The location in a message line names a place in the source; it changes
# with every edit, so the cases write it as XXXX:XXXX.
sed -E 's/ an Adresse [0-9A-F]{4}:[0-9A-F]{4}/ an Adresse XXXX:XXXX/g' "$scratch/stdout" >"$scratch/stdout.masked"
mv "$scratch/stdout.masked" "$scratch/stdout"
if ! cmp -s "$scratch/stdout" "$case_dir/stdout"; then
  echo "standard output differs (- expected, + actual):"
  diff <(od -c "$case_dir/stdout") <(od -c "$scratch/stdout") | head -40
  fail=1
fi
# Standard error is empty unless the case expects its exact text.
expected_stderr=/dev/null
[ -f "$case_dir/stderr" ] && expected_stderr=$case_dir/stderr
if ! cmp -s "$scratch/stderr" "$expected_stderr"; then
  echo "standard error differs (- expected, + actual):"
  diff "$expected_stderr" "$scratch/stderr" | head -20
  fail=1
fi
if ! diff -r "$case_dir/out" "$scratch/work" >"$scratch/diff" 2>&1; then
  echo "files differ:"; head -40 "$scratch/diff"
  for f in "$scratch"/work/*; do printf '  %s: ' "${f##*/}"; od -An -c "$f" | head -2 | tr -s ' '; done
  fail=1
fi
exit $fail
