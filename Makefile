# The two commands of the README, and a few more for developers.
#   make demo   build, then catalogue the sample disks and show the index and the gaps
#   make test   build, then run every test: plain, under the sanitizers, and the fuzzers
#   make bench  build optimised, then time the programs against cat (by hand, not a test)

JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
BUILD    ?= build
SAN      ?= build-sanitize
FUZZ     ?= build-fuzz
PACKAGES := mtools dosfstools libdsk-utils fdisk

.PHONY: all deps build sanitize fuzz test demo bench clean

all: build

deps:
	@scripts/install-deps.sh $(PACKAGES)

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDSK_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

sanitize:
	cmake -S . -B $(SAN) -DCMAKE_BUILD_TYPE=Debug -DDSK_SANITIZE=ON -DDSK_WERROR=ON >/dev/null
	cmake --build $(SAN) -j $(JOBS)

fuzz:
	cmake -S . -B $(FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DDSK_FUZZ=ON -DDSK_TESTS=OFF -DDSK_WERROR=ON >/dev/null
	cmake --build $(FUZZ) -j $(JOBS)

test: deps build sanitize fuzz
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	      ctest --output-on-failure -j $(JOBS)
	scripts/run-fuzzers.sh $(FUZZ)

demo: build
	scripts/demo.sh $(BUILD)/bin

bench: deps build
	bench/run.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD) $(SAN) $(FUZZ)
