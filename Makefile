# Thin front to CMake: `make` builds the six programs into build/bin,
# `make test` builds and runs every test, `make demo` runs the suite on the
# bundled examples.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build deps configure test demo install sanitize fuzz bench clean

all: build

deps:
	@scripts/ensure-deps.sh

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

test: build
	@ctest --preset default -j $(JOBS)

demo: build
	@scripts/run-demo.sh build/bin

# The programs, their man pages and the Python tools under PREFIX
# (bin/, share/man/man1/, share/solar-secular-suite/); DESTDIR for staging.
PREFIX ?= /usr/local
install: build
	@cmake --install build --prefix "$(PREFIX)"

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)
	@ctest --preset dev -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each (default 60), two at a time.
fuzz: deps
	@scripts/run-fuzz.sh $${FUZZ_SECONDS:-60} $${FUZZ_AT_ONCE:-2}

bench: build
	@scripts/run-bench.sh build/bin

clean:
	@rm -rf build build-dev demo
