# The two commands of the quick start:
#   make run    set up, build, and start the simulator on the example files
#   make test   set up, build, and run the whole test suite
# and a few more for developers:
#   make test-sanitize   the whole suite again under ASan and UBSan
#   make fuzz-smoke      each fuzz target for a short while
#   make bench           the benchmark program
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: setup build run test test-sanitize fuzz-smoke bench clean

setup:
	@bash scripts/setup-debian.sh

build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd examples && ../$(BUILD_DIR)/kessarin $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-sanitize: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESSARIN_SANITIZE=ON -DKESSARIN_BENCH=OFF >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

fuzz-smoke: setup
	bash scripts/run-fuzzers.sh $(or $(FUZZ_SECONDS),30)

bench: build
	$(BUILD_DIR)/bench/kessarin_bench $(ARGS)

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
