# make run   builds korvanex and runs it on the example data in a scratch copy
# make test  builds everything and runs every test
# make install PREFIX=/usr/local   installs the program, its manual page and README
# make package                     builds the Debian package in $(BUILD)/
BUILD ?= build
SAN_BUILD ?= $(BUILD)-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all build run test test-sanitize bench clean deps install package

all: build

deps:
	@bash scripts/ensure-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-example.sh $(BUILD)/korvanex examples $(BUILD)/example-run

# The tests run twice: in the normal build, and with AddressSanitizer and
# UndefinedBehaviorSanitizer in a debug build.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-sanitize

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORVANEX_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/korvanex_bench

# DESTDIR, when given, is put in front of PREFIX (for staged installs).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
