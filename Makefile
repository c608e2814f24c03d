# Thin front to CMake: `make` builds the seven programs into build/bin,
# `make test` builds and runs every test, `make demo` builds the programs
# alone and runs them on the bundled examples.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build deps configure test demo install sanitize fuzz bench mpi clean

all: build

# What each command needs installed (scripts/ensure-deps.sh says what each
# word brings); a target's words hold for the targets it depends on.
DEPS = build tests
test: DEPS = build tests plots man
demo: DEPS = build tests plots
install: DEPS = build tests man
sanitize: DEPS = build tests plots
bench: DEPS = build tests bench
mpi: DEPS = build mpi

# The programs that `make demo` runs: it builds these and nothing else.
DEMO_PROGRAMS = driftcurve pullslope levelgrid eccpeaks incpeaks properfreq trackcopy

deps:
	@scripts/ensure-deps.sh $(DEPS)

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

test: build
	@ctest --preset default -j $(JOBS)

demo: configure
	@cmake --build --preset default -j $(JOBS) --target $(DEMO_PROGRAMS)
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
fuzz:
	@scripts/run-fuzz.sh $${FUZZ_SECONDS:-60} $${FUZZ_AT_ONCE:-2}

bench: build
	@scripts/run-bench.sh build/bin

# The programs built for MPI into build-mpi/bin (Open MPI): mpirun -np K
# eccpeaks (incpeaks, properfreq) shares the objects among K ranks. The
# default build's `make test` runs their tests once build-mpi/bin exists.
mpi: deps
	@cmake --preset mpi >/dev/null
	@cmake --build --preset mpi -j $(JOBS) --target eccpeaks incpeaks properfreq

clean:
	@rm -rf build build-dev build-mpi demo
