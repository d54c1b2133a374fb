# make run   builds korvanex and runs it on the example data in a scratch copy
# make test  builds everything and runs every test
# make install PREFIX=/usr/local   installs the program (a stripped Release build),
#                                  its manual page, README, copyright and changelog
# make package                     builds the Debian package in $(BUILD)/ from that build
BUILD ?= build
SAN_BUILD ?= $(BUILD)-sanitize
# What make install and make package ship: BUILD_TYPE=RelWithDebInfo (or any
# other CMake build type) asks for another.
BUILD_TYPE ?= Release
RELEASE_BUILD ?= $(BUILD)-release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all build program release run test test-sanitize bench fuzz clean deps deps-program \
	install package

all: build

deps:
	@bash scripts/ensure-deps.sh

deps-program:
	@bash scripts/ensure-deps.sh program

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

# The program alone needs only cmake, make and g++.
program: deps-program $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target korvanex

# Everything, the tests included: configured again, so that a build folder
# made by make run before GoogleTest was installed gets its tests.
build: deps
	cmake -S . -B $(BUILD) -DKORVANEX_TESTS_REQUIRED=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: program
	@bash scripts/run-example.sh $(BUILD)/korvanex examples $(BUILD)/example-run

# The tests run twice: in the normal build, and then with AddressSanitizer
# and UndefinedBehaviorSanitizer in a debug build, which leaves out the
# tests labelled slow (the fast stages against their quadratic references,
# every report against the plain run): SAN_TESTS= runs them there too. A failing test in the
# first pass does not stop the second, so that one run shows every failure
# of both; make test fails when either does. The last line it prints counts
# both passes: passed, failed, skipped and why.
test: build
	@rm -f $(BUILD)/ctest-junit.xml $(SAN_BUILD)/ctest-junit.xml
	@failed=0; \
	echo "cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --output-junit ctest-junit.xml"; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --output-junit ctest-junit.xml) || failed=1; \
	bash scripts/show-skipped.sh $(BUILD)/ctest-junit.xml; \
	$(MAKE) --no-print-directory test-sanitize || failed=1; \
	bash scripts/test-summary.sh "normal build" $(BUILD)/ctest-junit.xml \
	  "sanitizer build" $(SAN_BUILD)/ctest-junit.xml || failed=1; \
	exit $$failed

SAN_TESTS ?= -LE slow
test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORVANEX_SANITIZE=ON \
	  -DKORVANEX_TESTS_REQUIRED=ON $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS) --output-junit ctest-junit.xml $(SAN_TESTS)
	@bash scripts/show-skipped.sh $(SAN_BUILD)/ctest-junit.xml

# Each fuzz target for FUZZ_SECONDS with libFuzzer (clang), growing a
# working corpus in $(FUZZ_BUILD)/corpus from the one in fuzz/corpus.
# Inputs of up to FUZZ_MAX_LEN bytes: a values file of 16,384 lines and a
# line of 32 KiB both fit, as do the large seeds.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 600
FUZZ_MAX_LEN ?= 1048576
fuzz:
	KORVANEX_EXTRA_PACKAGES="clang libclang-rt-14-dev" bash scripts/ensure-deps.sh
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DKORVANEX_FUZZ=ON -DKORVANEX_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	for t in fuzz/*_fuzz.cc; do n=$$(basename $$t .cc); mkdir -p $(FUZZ_BUILD)/corpus/$$n; \
	  cp -n fuzz/corpus/$$n/* $(FUZZ_BUILD)/corpus/$$n/; \
	  $(FUZZ_BUILD)/$$n -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN) -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$$n || exit 1; done

# BENCH_ARGS go to Google Benchmark: --benchmark_filter=Minimal|Datamash|plot|peak
# runs only the whole-process ones. KORVANEX_BENCH_CPU=N pins those to
# processor N instead of the idlest one.
BENCH_ARGS ?=
bench: build
	$(BUILD)/korvanex_bench $(BENCH_ARGS)

# The program and its documents as shipped, without the tests.
release: deps-program
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKORVANEX_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target korvanex korvanex_docs

# DESTDIR, when given, is put in front of PREFIX (for staged installs).
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)" --strip

package: release
	cd $(RELEASE_BUILD) && cpack -G DEB -B "$(abspath $(BUILD))"

# Every build folder the targets above make (the arm64 build and the example
# run live inside $(BUILD)).
clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
