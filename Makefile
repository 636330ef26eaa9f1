# The two commands of the README, and a few more for developers.
#   make demo   build the programs alone, then catalogue the sample disks and show the index
#               and the gaps
#   make test   build, then run every test: plain, under the sanitizers, and each fuzz target
#               for a bounded number of runs, side by side, from the fixed corpus of the tree
#   make fuzz   build the fuzz targets, then search longer: FUZZ_SECONDS (600) each, from a
#               corpus in build-fuzz/corpus that grows from run to run (by hand, not a test)
#   make fuzz-corpus  make the fixed corpus fuzz/corpus anew from the fuzz/seed_*.sh scripts
#   make bench  build optimised, then time the programs against cat, their start-up against
#               /bin/true, and the flux decoder (by hand, not a test)
#   make valgrind  build, then run the whole test binary under valgrind (by hand, some minutes)
#   make inject-sweep  build, then fail every system call of a DSKDROP and a DSKSCAN run in
#                  turn with strace and count the runs whose status disagrees with the lists
#                  (by hand, about two minutes)
# Each first installs the Debian packages it needs when run as root, and
# otherwise names those that are missing.  Warnings are errors in every
# build made here.

JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
BUILD    ?= build
SAN      ?= build-sanitize
FUZZ     ?= build-fuzz

# What building the programs needs.
BUILD_PACKAGES := cmake g++ pkg-config libarchive-dev
# What building their tests needs besides.
GTEST_PACKAGES := libgtest-dev
# What the test suite needs besides: clang and its fuzzer runtime for the
# fuzz targets, and the tools that make and read the disk images and
# archives the tests use.
TEST_PACKAGES  := clang libclang-rt-14-dev mtools dosfstools libdsk-utils genisoimage xorriso \
                  libarchive-tools p7zip-full zip xz-utils zstd bzip2 lzip fdisk mame-tools dmktools \
                  libcdio-utils bchunk qemu-utils groff-base
BENCH_PACKAGES := hyperfine
VALGRIND_PACKAGES := valgrind
INJECT_PACKAGES := strace mtools dosfstools

.PHONY: all deps deps-build deps-tests build programs quiet-programs sanitize fuzz-build fuzz fuzz-corpus \
        test test-plain test-sanitized test-fuzz demo bench valgrind inject-sweep clean

all: build

deps-build:
	@scripts/install-deps.sh $(BUILD_PACKAGES)

deps-tests: deps-build
	@scripts/install-deps.sh $(GTEST_PACKAGES)

deps: deps-tests
	@scripts/install-deps.sh $(TEST_PACKAGES)

# The programs and their tests.
build: deps-tests
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDSK_TESTS=ON -DDSK_WERROR=ON >/dev/null
	MAKEFLAGS= cmake --build $(BUILD) -j $(JOBS)

# The programs alone: no test binary, no GoogleTest needed.
programs: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDSK_WERROR=ON >/dev/null
	MAKEFLAGS= cmake --build $(BUILD) -j $(JOBS) --target programs

# The same with its output kept in $(BUILD)/build.log, shown only when the
# build fails.
quiet-programs: deps-build
	@mkdir -p $(BUILD)
	@$(MAKE) --no-print-directory programs >$(BUILD)/build.log 2>&1 || { cat $(BUILD)/build.log; exit 1; }
	@echo "Built the programs in $(BUILD)/bin (build output in $(BUILD)/build.log)."

sanitize: deps-tests
	cmake -S . -B $(SAN) -DCMAKE_BUILD_TYPE=Debug -DDSK_SANITIZE=ON -DDSK_TESTS=ON -DDSK_WERROR=ON >/dev/null
	MAKEFLAGS= cmake --build $(SAN) -j $(JOBS)

# The fuzz targets alone, built with clang and the sanitizers.
fuzz-build: deps
	cmake -S . -B $(FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DDSK_FUZZ=ON -DDSK_TESTS=OFF -DDSK_WERROR=ON >/dev/null
	MAKEFLAGS= cmake --build $(FUZZ) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	scripts/run-fuzzers.sh --long $(FUZZ)

fuzz-corpus: deps
	scripts/make-fuzz-corpus.sh

# Three lines of work side by side, each a build and then its suite
# (scripts/run-suite.sh): the tests, the tests under the sanitizers, the
# short fuzz runs.  Each build's output is shown whole when it ends; each
# build runs its own JOBS (MAKEFLAGS= in its recipe keeps the outer make's
# jobserver out).
test: deps
	@$(MAKE) --no-print-directory -j3 --output-sync=target test-plain test-sanitized test-fuzz

test-plain: build
	@scripts/run-suite.sh tests $(BUILD) $(JOBS)

test-sanitized: sanitize
	@scripts/run-suite.sh sanitized $(SAN) $(JOBS)

test-fuzz: fuzz-build
	@scripts/run-suite.sh fuzz $(FUZZ) $(JOBS)

demo: quiet-programs
	@scripts/demo.sh $(BUILD)/bin

bench: deps build
	@scripts/install-deps.sh $(BENCH_PACKAGES)
	MAKEFLAGS= cmake --build $(BUILD) -j $(JOBS) --target bench_tools
	bench/run.sh $(BUILD)/bin
	bench/startup.sh $(BUILD)/bin
	bench/flux_decode.sh $(BUILD)/bin

valgrind: deps build
	@scripts/install-deps.sh $(VALGRIND_PACKAGES)
	valgrind --error-exitcode=1 -q $(BUILD)/bin/dsk_tests

inject-sweep: build
	@scripts/install-deps.sh $(INJECT_PACKAGES)
	bench/inject_sweep.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD) $(SAN) $(FUZZ)
