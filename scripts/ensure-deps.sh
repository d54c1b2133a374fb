#!/usr/bin/env bash
# Checks for the Debian packages that building and testing need. As root the
# missing ones are installed with apt-get; otherwise they are named.
#   ensure-deps.sh program   only what building the program needs
#   ensure-deps.sh           everything the tests and benchmarks need too
set -eu
need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have_cmd cmake || need+=(cmake)
have_cmd g++ || need+=(g++)
have_cmd make || need+=(make)
have_pkg libfast-float-dev || need+=(libfast-float-dev)  # reads decimal numbers
if [ "${1:-}" != program ]; then
have_pkg libgtest-dev || need+=(libgtest-dev)
have_pkg libgmock-dev || need+=(libgmock-dev)
have_pkg libbenchmark-dev || need+=(libbenchmark-dev)
have_cmd datamash || need+=(datamash)  # the whole-process benchmark compares with it
have_cmd groff || need+=(groff-base)  # the test that renders the manual page
# tmux runs the terminal tests; without it they are skipped.
have_cmd tmux || need+=(tmux)
have_cmd valgrind || need+=(valgrind)  # memcheck of a complete run
have_cmd lintian || need+=(lintian)  # the package test checks the package with it
# The documents of --format=json are checked against their schema.
have_pkg python3-jsonschema || need+=(python3-jsonschema)
# The fields of CSV files are checked against pandas on statsmodels' data.
have_pkg python3-pandas || need+=(python3-pandas)
have_pkg python3-statsmodels || need+=(python3-statsmodels)
# CI also builds for arm64 and runs that build under qemu
# (scripts/cross-test-aarch64.sh); elsewhere the test is skipped unless
# these are installed.
if [ "${CI:-}" = true ]; then
  KORVANEX_EXTRA_PACKAGES="${KORVANEX_EXTRA_PACKAGES:-} g++-aarch64-linux-gnu qemu-user
    libc6-arm64-cross googletest"
fi
for extra in ${KORVANEX_EXTRA_PACKAGES:-}; do
  have_pkg "$extra" || need+=("$extra")
done
fi

[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ] && have_cmd apt-get; then
  echo "Installing missing packages: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
else
  echo "Missing Debian packages: ${need[*]}" >&2
  echo "Install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
