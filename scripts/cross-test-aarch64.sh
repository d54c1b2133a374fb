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
host_binary=${2:-}
build_type=${KORVANEX_CROSS_BUILD_TYPE:-RelWithDebInfo}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
sysroot=/usr/aarch64-linux-gnu
# Left out: the tests that check the build machine itself (its packaging,
# manual page, terminal and valgrind) rather than the program's results, and
# the one that needs a working directory longer than 4,096 bytes, which
# qemu-user's getcwd cannot report (it fails with ENOENT there).
exclude=${KORVANEX_CROSS_EXCLUDE:-'^(package|docs|terminal|valgrind)\.|^PosixFilesTest\.WorkingDirectoryDeeperThanThePathLimit$'}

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
# libgtest-dev holds libraries for the build machine only).
gtest=$build/googletest
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "== GoogleTest for aarch64"
  quietly cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/install" -DCMAKE_INSTALL_LIBDIR=lib
  quietly cmake --build "$gtest/build" -j "$jobs"
  quietly cmake --install "$gtest/build"
fi

echo "== korvanex for aarch64 ($build_type)"
quietly cmake -S "$src" -B "$build/korvanex" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE="$build_type" -DGTest_DIR="$gtest/install/lib/cmake/GTest" \
  -DKORVANEX_TESTS_REQUIRED=ON
quietly cmake --build "$build/korvanex" -j "$jobs"
[ "$(od -An -tx1 -j18 -N2 "$build/korvanex/korvanex" | tr -d " ")" = b700 ] ||
  { echo "the cross build did not produce an aarch64 program"; exit 1; }

echo "== unit tests and end-to-end cases under qemu-aarch64"
(cd "$build/korvanex" && ctest --output-on-failure -j "$jobs" -E "$exclude")

[ -n "$host_binary" ] || exit 0
echo "== the same output as $(basename "$host_binary") on this machine"
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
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
differences=0
for sample in 1:1:wide 2:2:wide 3:3:wide 7:4:wide 50:5:wide 333:6:wide 1000:7:narrow \
            2500:8:wide 16383:9:narrow; do
  IFS=: read -r count seed kind <<<"$sample"
  for side in host cross; do
    mkdir -p "$scratch/$count/$side"
    make_values "$count" "$seed" "$kind" >"$scratch/$count/$side/KORVANEX.WRT"
    echo "$((count + count / 3))" >"$scratch/$count/$side/KORVANEX.DAT"
  done
  run_in "$scratch/$count/host" "$host_binary"
  run_in "$scratch/$count/cross" qemu-aarch64 -L "$sysroot" "$build/korvanex/korvanex"
  if cmp -s "$scratch/$count/host.out" "$scratch/$count/cross.out" &&
     cmp -s "$scratch/$count/host.status" "$scratch/$count/cross.status" &&
     diff -r "$scratch/$count/host" "$scratch/$count/cross" >/dev/null; then
    echo "$count values: identical"
  else
    echo "$count values: DIFFERENT"
    diff <(od -c "$scratch/$count/host.out") <(od -c "$scratch/$count/cross.out") | head -20
    diff -r "$scratch/$count/host" "$scratch/$count/cross" | head -20
    differences=$((differences + 1))
  fi
done
[ "$differences" -eq 0 ]
