# Ketmo: build, test, run and benchmark.
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-sanitize
BENCH_BUILD_DIR ?= build-bench
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps build test test-sanitize run bench clean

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

run: build
	@if [ -x $(BUILD_DIR)/app/ketmo ]; then $(BUILD_DIR)/app/ketmo; \
	else echo "The application is not built yet: only the libraries, tests and benchmarks exist."; fi

bench:
	scripts/install-deps --bench
	cmake -S . -B $(BENCH_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKETMO_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD_DIR) -j$(JOBS)
	bench/run-bench $(BENCH_BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(BENCH_BUILD_DIR)
