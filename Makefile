# korvel: the two commands of the Quick start are `make demo` and `make test`.
# Each does its own set-up (Debian packages, configure, build).
#
#   make test              build and run every test
#   make test SANITIZE=1   the same with AddressSanitizer and UBSan (build-sanitize/)
#   make build TARGET=x    build one CMake target only
#   make bench             build the benchmarks (run them from build/bench/)
#
# Builds and test runs take a lock so that two of them never run at once on this
# two-core machine (configuring is light and takes none);
# waiting builds take their turns in arrival order (tools/buildlock.sh).

SANITIZE ?= 0
JOBS     ?= 2
ifeq ($(SANITIZE),1)
BUILD    ?= build-sanitize
BUILDTYPE ?= Debug
else
BUILD    ?= build
BUILDTYPE ?= RelWithDebInfo
endif
LOCK     := /tmp/korvel-build.lock
LOCKED   := bash tools/buildlock.sh $(LOCK)
# A compiler cache speeds up rebuilds where one is installed; nothing needs it.
CCACHE   := $(shell command -v ccache 2>/dev/null)

.PHONY: setup configure build test demo bench clean

setup:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) \
	  -DKORVEL_SANITIZE=$(SANITIZE) \
	  $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) >/dev/null

build: configure
	@$(LOCKED) cmake --build $(BUILD) -j $(JOBS) $(if $(TARGET),--target $(TARGET))

# The build and the test run take one turn of the lock together.
test: configure
	@$(LOCKED) sh -c 'cmake --build $(BUILD) -j $(JOBS) && ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)'

demo: build
	@$(BUILD)/korvel --no-progress --data examples/insurance.csv --dictionary examples/insurance.json \
	  examples/insurance.sps

bench: configure
	@$(LOCKED) cmake --build $(BUILD) -j $(JOBS) --target korvel_benchmarks

clean:
	rm -rf build build-sanitize
