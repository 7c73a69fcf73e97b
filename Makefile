# korvel: the two commands of the Quick start are `make demo` and `make test`.
# Each does its own set-up (Debian packages, configure, build).
#
#   make test              build and run every test
#   make test SANITIZE=1   the same with AddressSanitizer and UBSan (build-sanitize/)
#   make build TARGET=x    build one CMake target only
#   make bench             build the benchmarks (run them from build/bench/)
#
# Builds take a lock so that two builds on this two-core machine never run at once.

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
# A compiler cache speeds up rebuilds where one is installed; nothing needs it.
CCACHE   := $(shell command -v ccache 2>/dev/null)

.PHONY: setup configure build test demo bench clean

setup:
	@bash tools/setup.sh

configure: setup
	@flock $(LOCK) cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) \
	  -DKORVEL_SANITIZE=$(SANITIZE) \
	  $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) >/dev/null

build: configure
	@flock $(LOCK) cmake --build $(BUILD) -j $(JOBS) $(if $(TARGET),--target $(TARGET))

test: build
	@cd $(BUILD) && flock $(LOCK) ctest --output-on-failure -j $(JOBS)

demo: build
	@$(BUILD)/korvel --no-progress --data examples/insurance.csv --dictionary examples/insurance.json \
	  examples/insurance.sps

bench: configure
	@flock $(LOCK) cmake --build $(BUILD) -j $(JOBS) --target korvel_benchmarks

clean:
	rm -rf build build-sanitize
