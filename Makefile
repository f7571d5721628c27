# The two commands of the quick start:
#   make run    set up, build, and start the simulator on the example files
#   make test   set up, build, and run the whole test suite
# and a few more for developers (bench, clean).
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: setup build run test bench clean

setup:
	@bash scripts/setup-debian.sh

build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd examples && ../$(BUILD_DIR)/kessarin $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bench/kessarin_bench $(ARGS)

clean:
	rm -rf $(BUILD_DIR)
