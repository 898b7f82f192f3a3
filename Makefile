# Ketmo: build, test, run and benchmark.
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-sanitize
TSAN_BUILD_DIR ?= build-tsan
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600
BENCH_BUILD_DIR ?= build-bench
PACKAGE_BUILD_DIR ?= build-package
SOAK_BUILD_DIR ?= build-soak
PREFIX ?= /usr/local
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps build test test-sanitize test-tsan fuzz run bench install package clean soak

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

test: build
	cd $(BUILD_DIR) && ../scripts/run-tests -j$(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DKETMO_SANITIZE=ON -DKETMO_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j$(JOBS)
	cd $(SANITIZE_BUILD_DIR) && ../scripts/run-tests -j$(JOBS)

# The mesh tests (the readers use every core) built with ThreadSanitizer.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETMO_TSAN=ON -DKETMO_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD_DIR) -j$(JOBS) --target ketmo_mesh_tests
	cd $(TSAN_BUILD_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" tests/mesh/ketmo_mesh_tests

# Fuzzes the mesh readers and the write-and-read-back round trip with libFuzzer,
# FUZZ_SECONDS per target, two targets at a time (fuzz/run-fuzzers).
fuzz:
	scripts/install-deps --fuzz
	cmake -S fuzz -B $(FUZZ_BUILD_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD_DIR) -j$(JOBS)
	fuzz/run-fuzzers $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# Long runs in an optimised build: the randomized run of user actions
# (KETMO_RANDOM_STEPS, default 100000; KETMO_RANDOM_SEED, default the time),
# repeated opening of a 1M-facet mesh, and out of memory under a limit.
soak: deps
	cmake -S . -B $(SOAK_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKETMO_BUILD_BENCH=OFF -DKETMO_BUILD_SOAK=ON $(CMAKE_FLAGS)
	cmake --build $(SOAK_BUILD_DIR) -j$(JOBS) --target ketmo ketmo_app_tests ketmo_soak_tests ketmo_write_torus_stl
	cd $(SOAK_BUILD_DIR) && ../tests/soak/run-soak

# Starts the program on the sample mesh (under a virtual display when there is none).
RUN_FILE ?= samples/pawn.wrl
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD_DIR)/app/ketmo $(RUN_FILE); \
	else echo "make run: no display; starting under xvfb-run"; xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD_DIR)/app/ketmo $(RUN_FILE); fi

bench:
	scripts/install-deps --bench
	cmake -S . -B $(BENCH_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKETMO_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD_DIR) -j$(JOBS)
	bench/run-bench $(BENCH_BUILD_DIR)

# Builds the program and its data files in $(BUILD_DIR) and installs them under
# $(PREFIX) (stripped); DESTDIR=... stages the installation in a folder.
install: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target ketmo ketmo_install_data
	cmake --install $(BUILD_DIR) --strip

# The Debian package (ketmo_VERSION_ARCH.deb in $(PACKAGE_BUILD_DIR)), from a
# Release build of the program alone.
package: deps
	cmake -S . -B $(PACKAGE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKETMO_BUILD_TESTS=OFF -DKETMO_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD_DIR) -j$(JOBS)
	cd $(PACKAGE_BUILD_DIR) && cpack -G DEB
	@ls -1 $(PACKAGE_BUILD_DIR)/*.deb

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(BENCH_BUILD_DIR) $(PACKAGE_BUILD_DIR)
