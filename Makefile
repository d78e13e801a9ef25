# Two commands do everything on a fresh Debian 12 machine: `make run` and `make test`.
BUILD      ?= build
RELEASE    ?= build-release
JOBS       ?= $(shell nproc)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
LAUNCHER   := $(shell command -v ccache >/dev/null 2>&1 && echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache")
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 30
PREFIX     ?= /usr/local
# Sanitizer builds keep only line tables (reports still name file and line): full debug
# information makes the tree several times larger.
SANITIZER_DEBUG := -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1

.PHONY: all deps configure build release run test check-sanitize check-tsan fuzz bench install package clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# The program a user runs is the optimised one (a Debug frame costs over ten times as much).
release: deps
	cmake -S . -B $(RELEASE) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release \
	    -DCHIRP_BUILD_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(RELEASE) -j $(JOBS) --target chirppuppet chirppuppet-fx art app_icons

run: release
	scripts/run-app.sh $(RELEASE)/bin/chirppuppet $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

# The suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
check-sanitize: deps
	cmake -S . -B build-asan $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug $(SANITIZER_DEBUG) \
	    -DCHIRP_SANITIZE=address,undefined -DCHIRP_BUILD_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp \
	    ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout 900

# The threaded suites (names ending in "Threaded") under ThreadSanitizer.
check-tsan: deps
	cmake -S . -B build-tsan $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug $(SANITIZER_DEBUG) \
	    -DCHIRP_SANITIZE=thread -DCHIRP_BUILD_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target art $$(scripts/threaded-test-targets.sh | tr '\n' ' ')
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	    ctest --test-dir build-tsan --output-on-failure -j $(JOBS) --timeout 900 -R Threaded

# Builds the fuzz targets (only those) with clang and libFuzzer and runs each for FUZZ_SECONDS.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug \
	    -DCHIRP_FUZZ=ON -DCHIRP_BUILD_BENCH=OFF -DCHIRP_BUILD_ART=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	scripts/run-fuzzers.sh build-fuzz/bin $(FUZZ_SECONDS)

bench: deps
	cmake -S . -B $(RELEASE) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DCHIRP_BUILD_BENCH=ON
	cmake --build $(RELEASE) -j $(JOBS)
	@for b in $(RELEASE)/bin/bench_*; do echo "== $$b"; $$b; done

# Installs the optimised programs and their content under PREFIX (default /usr/local).
install: release
	cmake --install $(RELEASE) --prefix $(PREFIX)

# A Debian package (chirppuppet_<version>_<arch>.deb in this folder): apt-get install ./chirppuppet_*.deb
package: release
	cd $(RELEASE) && cpack
	cp $(RELEASE)/chirppuppet_*.deb .

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz $(RELEASE)
