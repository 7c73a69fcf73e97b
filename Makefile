# korvel: the two commands of the Quick start are `make demo` and `make test`.
# Each does its own set-up (Debian packages, configure, build).
#
#   make demo              build the program only and run it on an example
#   make test              build and run every test
#   make test SANITIZE=1   the same with AddressSanitizer and UBSan (build-sanitize/)
#   make build TARGET=x    build one CMake target only (default: everything)
#   make bench             build the benchmarks (run them from build/bench/)
#   make python            build the Python package into build/python/ (PYTHONPATH=build/python)
#   make install PREFIX=p  install the program, manual page, guide, examples, library (default /usr/local)
#   make package           the Debian packages korvel and libkorvel-dev, in build/
#
# Builds and test runs take a lock so that two of them never run at once on this
# two-core machine (configuring is light and takes none);
# waiting builds take their turns in arrival order (tools/buildlock.sh).

SANITIZE ?= 0
JOBS     ?= 2
PREFIX   ?= /usr/local
ifeq ($(SANITIZE),1)
BUILD    ?= build-sanitize
BUILDTYPE ?= Debug
else
BUILD    ?= build
BUILDTYPE ?= RelWithDebInfo
endif
LOCK     := /tmp/korvel-build.lock
LOCKED   := bash tools/buildlock.sh $(LOCK)
# A compiler cache makes rebuilds on one machine fast (tools/setup.sh installs
# it); KORVEL_NO_CCACHE=1 builds without it. Precompiled headers need the cache
# to overlook their time stamps and macros.
CCACHE   := $(if $(KORVEL_NO_CCACHE),,$(shell command -v ccache 2>/dev/null))
SLOPPY   := pch_defines,time_macros,include_file_mtime,include_file_ctime
LAUNCHER := $(if $(CCACHE),/usr/bin/env;CCACHE_SLOPPINESS=$(SLOPPY);$(CCACHE))
# A new build folder uses Ninja; an existing one keeps the generator it has.
FRESH    := $(if $(wildcard $(BUILD)/CMakeCache.txt),,yes)

.PHONY: setup setup-program configure configure-program build test demo bench python install package clean

setup:
	@bash tools/setup.sh test

setup-program:
	@bash tools/setup.sh program

# CONFIGURE_ARGS: the options every configure passes.
CONFIGURE_ARGS = -S . -B $(BUILD) $(if $(FRESH),-G Ninja) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) \
	  -DKORVEL_SANITIZE=$(SANITIZE) -DCMAKE_CXX_COMPILER_LAUNCHER="$(LAUNCHER)"

configure: setup
	@cmake $(CONFIGURE_ARGS) -DKORVEL_TESTS=ON >/dev/null

# The program alone: a new build folder is configured without the tests (their
# packages are not needed); an existing one keeps its setting.
configure-program: setup-program
	@cmake $(CONFIGURE_ARGS) $(if $(FRESH),-DKORVEL_TESTS=OFF) >/dev/null

build: configure
	@$(LOCKED) cmake --build $(BUILD) -j $(JOBS) $(if $(TARGET),--target $(TARGET))

# The build and the test run take one turn of the lock together.
test: configure
	@$(LOCKED) sh -c 'cmake --build $(BUILD) -j $(JOBS) && ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)'

demo: configure-program
	@$(LOCKED) cmake --build $(BUILD) -j $(JOBS) --target korvel
	@$(BUILD)/korvel --no-progress --data examples/insurance.csv --dictionary examples/insurance.json \
	  examples/insurance.sps

bench: configure
	@$(LOCKED) cmake --build $(BUILD) -j $(JOBS) --target korvel_benchmarks

# The Python package (its module is built with the tests too).
python: configure
	@cmake $(CONFIGURE_ARGS) -DKORVEL_PYTHON=ON >/dev/null
	@$(LOCKED) cmake --build $(BUILD) -j $(JOBS) --target korvel_python

install: configure-program
	@$(LOCKED) cmake --build $(BUILD) -j $(JOBS) --target korvel
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

package: configure
	@$(LOCKED) cmake --build $(BUILD) -j $(JOBS) --target korvel
	cd $(BUILD) && cpack

clean:
	rm -rf build build-sanitize
