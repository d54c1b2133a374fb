#!/usr/bin/env bash
# memcheck on a complete run at the largest count, 16,383 values: no
# invalid access, no uninitialised value, no leak. Skipped (77) without
# valgrind.
set -u
binary=$1
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed; skipped"; exit 77; }
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# valgrind carries out x87 extended arithmetic in binary64, whose range ends
# near 1E308: the values stay close to 1 so that the powers of the last
# merges of the geometric mean stay inside that range too.
awk 'BEGIN { srand(5); for (i = 0; i < 16383; i++) {
       r = rand(); v = (r < 0.05) ? 0 : (r < 0.25 ? -1 : 1) * (0.97 + 0.06 * rand());
       printf "%.6f\r\n", v } }' > KORVANEX.WRT
printf '20000\r\n' > KORVANEX.DAT
valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --quiet "$binary" </dev/null >stdout 2>valgrind.log
status=$?
cat valgrind.log
if [ "$status" -ne 0 ]; then echo "exit status $status"; exit 1; fi
grep -q 'Normale Summe:' stdout || { echo "the report is incomplete"; exit 1; }
[ -s KORVANEX.SUM ] || { echo "no result files"; exit 1; }
echo "memcheck clean"
