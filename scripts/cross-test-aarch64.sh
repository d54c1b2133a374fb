#!/usr/bin/env bash
# Builds korvanex and its tests for 64-bit Arm Linux with Debian's cross
# compiler and runs them under qemu-aarch64: the unit tests, the end-to-end
# cases and, given the build machine's own korvanex, a comparison of both
# programs' screen output and result files on generated value files. There
# long double is not the 80-bit format, so Wide is the software model.
#
# Usage: scripts/cross-test-aarch64.sh [build-dir [host-korvanex]]
# Exits with 77 (a skip for CTest) when the cross tools are missing.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$src/build-aarch64}" && cd "${1:-$src/build-aarch64}" && pwd)
host_binary=${2:+$(realpath "$2")}
# Release, as shipped: optimised and without debug information, which
# compiles sooner and runs sooner under the emulator.
build_type=${KORVANEX_CROSS_BUILD_TYPE:-Release}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
sysroot=/usr/aarch64-linux-gnu
# Left out: the tests that check the build machine itself (its packaging,
# manual page, terminal and valgrind) rather than the program's results, the
# check of the accurate statistics against exact fractions (hundreds of
# files, minutes under the emulator; its unit tests run there), and the
# unit test that needs a working directory longer than 4,096 bytes,
# which qemu-user's getcwd cannot report (it fails with ENOENT there).
exclude=${KORVANEX_CROSS_EXCLUDE:-'^(package|docs|terminal|valgrind)\.|^stats\.accurate_exact$'}
unit_exclude=${KORVANEX_CROSS_UNIT_EXCLUDE:-PosixFilesTest.WorkingDirectoryDeeperThanThePathLimit}

missing=()
command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || missing+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null 2>&1 || missing+=(qemu-user)
[ -e "$sysroot/lib/ld-linux-aarch64.so.1" ] || missing+=(libc6-arm64-cross)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the arm64 check needs the Debian packages: ${missing[*]}"
  echo "(apt-get install ${missing[*]}; scripts/ensure-deps.sh does it when CI=true)"
  exit 77
fi
toolchain=$src/cmake/aarch64-linux-gnu.cmake

quietly() {  # runs a command, showing its output only when it fails
  local log; log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then cat "$log"; rm -f "$log"; return 1; fi
  rm -f "$log"
}

# GoogleTest from its sources, built once with the cross compiler (Debian's
# libgtest-dev holds libraries for the build machine only). Its build is
# mostly one long compilation after another, so the program itself is built
# beside it, without the tests, and the tests once it is installed.
gtest=$build/googletest
configure() {
  quietly cmake -S "$src" -B "$build/korvanex" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE="$build_type" -DGTest_DIR="$gtest/install/lib/cmake/GTest" "$@"
}
echo "== korvanex for aarch64 ($build_type)"
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "== GoogleTest for aarch64, beside it"
  (quietly cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
     -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/install" -DCMAKE_INSTALL_LIBDIR=lib &&
   quietly cmake --build "$gtest/build" -j "$jobs" &&
   quietly cmake --install "$gtest/build") &
  gtest_pid=$!
  configure -DKORVANEX_TESTS=OFF
  quietly cmake --build "$build/korvanex" -j "$jobs" --target korvanex
  wait "$gtest_pid"
fi
configure -DKORVANEX_TESTS=ON -DKORVANEX_TESTS_REQUIRED=ON
quietly cmake --build "$build/korvanex" -j "$jobs"
[ "$(od -An -tx1 -j18 -N2 "$build/korvanex/korvanex" | tr -d " ")" = b700 ] ||
  { echo "the cross build did not produce an aarch64 program"; exit 1; }

# Everything below runs under the emulator at once: the unit tests, the
# other CTest entries and the arm64 side of the comparison. The unit tests
# run in a few processes rather than one emulator start each (the labelled
# CTest entries); round-robin shards keep the long tests of one suite apart.
# The rest is many short processes and runs niced, so that the longest unit
# tests, which bound the time of the whole, are not slowed by them.
out=$build/results; rm -rf "$out"; mkdir -p "$out"
shards=$((jobs * 2)); [ "$shards" -ge 4 ] || shards=4
pids=()
for ((i = 0; i < shards; i++)); do
  (cd "$build/korvanex" && GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
     qemu-aarch64 ./korvanex_tests --gtest_filter="-$unit_exclude" --gtest_brief=1 \
     --gtest_output="xml:$out/unit-$i.xml" >"$out/unit-$i.log" 2>&1) &
  pids+=($!)
done
(cd "$build/korvanex" &&
   nice -n 10 ctest --output-on-failure -j "$((jobs * 2))" -LE '^unit$' -E "$exclude" >"$out/ctest.log" 2>&1) &
ctest_pid=$!

# Value files from a fixed seed: "wide" spreads magnitudes from 1E-30 to
# 1E30 with zeros, repeats and negatives; "narrow" keeps them between 1/12
# and 12.
make_values() {  # count seed wide|narrow
  awk -v n="$1" -v seed="$2" -v kind="$3" 'BEGIN {
    srand(seed)
    for (i = 0; i < n; i++) {
      r = rand()
      if (r < 0.05) print 0
      else if (kind == "narrow") printf "%.7g\n", exp(rand() * 5 - 2.5) * (r < 0.2 ? -1 : 1)
      else if (r < 0.10) print "1E" int(rand() * 60 - 30)
      else if (r < 0.30) print int(rand() * 1000)
      else if (r < 0.40) print -int(rand() * 100)
      else printf "%.7g\n", exp(rand() * 40 - 20) * (rand() < 0.9 ? 1 : -1)
    }
  }'
}
run_in() {  # folder program...: writes folder.out and folder.status beside it
  local dir=$1 status=0; shift
  (cd "$dir" && "$@" </dev/null >"$dir.out" 2>&1) || status=$?
  echo "$status" >"$dir.status"
}
samples="1:1:wide 2:2:wide 3:3:wide 7:4:wide 50:5:wide 333:6:wide 1000:7:narrow
         2500:8:wide 16383:9:narrow"
counts=()
if [ -n "$host_binary" ]; then
  scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
  for sample in $samples; do
    IFS=: read -r count seed kind <<<"$sample"
    counts+=("$count")
    for side in host cross; do
      mkdir -p "$scratch/$side/$count"
      make_values "$count" "$seed" "$kind" >"$scratch/$side/$count/KORVANEX.WRT"
      echo "$((count + count / 3))" >"$scratch/$side/$count/KORVANEX.DAT"
    done
    run_in "$scratch/cross/$count" nice -n 10 qemu-aarch64 "$build/korvanex/korvanex" &
    pids+=($!)
    run_in "$scratch/host/$count" "$host_binary"
  done
fi

failed=0
wait "$ctest_pid" || failed=1
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

echo "== unit tests under qemu-aarch64 ($shards processes)"
for ((i = 0; i < shards; i++)); do
  if ! grep -q '^\[  PASSED  \]' "$out/unit-$i.log" || grep -q '^\[  FAILED  \]' "$out/unit-$i.log"; then
    cat "$out/unit-$i.log"; failed=1
  fi
done
# Every unit test's name with its outcome, from the shards' reports.
cat "$out"/unit-*.xml | awk '
  /<testcase / { n++; if ($0 ~ /result="skipped"/) { s++; match($0, /classname="[^"]*"/)
                 c = substr($0, RSTART + 11, RLENGTH - 12); match($0, / name="[^"]*"/)
                 print "skipped " c "." substr($0, RSTART + 7, RLENGTH - 8) } }
  /<failure / { f++ }
  END { printf "%d unit tests, %d failures, %d skipped\n", n, f, s }'
echo "== end-to-end cases and the other tests under qemu-aarch64"
cat "$out/ctest.log"

if [ -n "$host_binary" ]; then
  echo "== the same output as $(basename "$host_binary") on this machine"
  # One comparison of both trees; only when they differ, one per file.
  if diff -r "$scratch/host" "$scratch/cross" >/dev/null; then
    for count in "${counts[@]}"; do echo "$count values: identical"; done
  else
    for count in "${counts[@]}"; do
      if cmp -s "$scratch/host/$count.out" "$scratch/cross/$count.out" &&
         cmp -s "$scratch/host/$count.status" "$scratch/cross/$count.status" &&
         diff -r "$scratch/host/$count" "$scratch/cross/$count" >/dev/null; then
        echo "$count values: identical"
      else
        echo "$count values: DIFFERENT"
        diff <(od -c "$scratch/host/$count.out") <(od -c "$scratch/cross/$count.out") | head -20
        diff "$scratch/host/$count.status" "$scratch/cross/$count.status"
        diff -r "$scratch/host/$count" "$scratch/cross/$count" | head -20
      fi
    done
    failed=1
  fi
fi
[ "$failed" -eq 0 ]
