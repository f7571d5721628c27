# The two commands of the quick start:
#   make run    set up what the program needs, build it, and start it on
#               the example files
#   make test   set up what the tests need too, build everything, and run
#               the whole test suite
# and a few more for developers:
#   make test-sanitize   the whole suite again under ASan and UBSan
#   make fuzz-smoke      each fuzz target for a short while (adds clang)
#   make bench           the benchmark program
#   make batch           the batch tool kessarin-batch alone
#   make python          the Python module, importable from the build tree:
#                        PYTHONPATH=build/python /usr/bin/python3
#   make install         build both programs and install them, with the
#                        examples, documents, man pages and the library
#                        libkessarin, under PREFIX
#                        (default /usr/local; DESTDIR is honoured)
#   make package         the Debian packages kessarin_VERSION_ARCH.deb (the
#                        programs), libkessarin0 (the library) and
#                        libkessarin-dev, built in build-package/
#   make package-check   those packages unpacked, their programs tried and
#                        a C program built against the library
#   make web             the page in the browser, built into build-web/site/
#   make web-serve       that page served on 127.0.0.1 (PORT=N, or a free
#                        port; the address is printed)
#   make web-test        the page's tests in Chromium (make test runs them)
#   make web-bench       the step in Chromium beside the batch tool's
# make run passes ARGS to the program: -time (the time counter) unless
# given, as in make run ARGS="-time -interval 100".
# Every build treats compiler warnings as errors (KESSARIN_WERROR) but the
# program's own in a fresh build folder (make run, make build, make batch,
# make install) and make package's; a plain cmake build does not.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
PACKAGE_DIR ?= build-package
CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

# The configuring of make run, make build, make batch and make install:
# the program alone, without warnings as errors, in a build folder that
# has no cache yet. A folder configured before (by make test, say) keeps
# its settings, so that make run after make test builds the program and
# nothing more, and make test after make run configures its own settings
# back in. cmake runs on it again all the same, to find a library
# installed since (the batch tool's) and nothing else.
CONFIGURE_PROGRAM = if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then cmake -S . -B $(BUILD_DIR) >/dev/null; \
    else $(CONFIGURE) -DBUILD_TESTING=OFF -DKESSARIN_WERROR=OFF >/dev/null; fi

.PHONY: setup setup-batch setup-python setup-test setup-fuzz setup-package build batch build-all python run test test-sanitize fuzz-smoke bench \
        install package package-check clean

setup:
	@bash scripts/setup-debian.sh program

setup-batch:
	@bash scripts/setup-debian.sh batch

setup-python:
	@bash scripts/setup-debian.sh python

setup-test:
	@bash scripts/setup-debian.sh test web

setup-fuzz:
	@bash scripts/setup-debian.sh fuzz

setup-package:
	@bash scripts/setup-debian.sh package

# The program alone: no GoogleTest, no benchmark library.
build: setup
	@$(CONFIGURE_PROGRAM)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kessarin

# The batch tool alone.
batch: setup-batch
	@$(CONFIGURE_PROGRAM)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kessarin-batch

# The Python module alone, in build/python/kessarin/.
python: setup-python
	@$(CONFIGURE_PROGRAM)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kessarin_python_package

build-all: setup-test
	$(CONFIGURE) -DBUILD_TESTING=ON -DKESSARIN_WERROR=ON >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

# In examples/, where the default rule file and image file are.
run: ARGS ?= -time
run: build
	cd examples && ../$(BUILD_DIR)/kessarin $(ARGS)

test: build-all
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory web-test

test-sanitize: setup-test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESSARIN_SANITIZE=ON -DKESSARIN_BENCH=OFF \
	    -DBUILD_TESTING=ON -DKESSARIN_WERROR=ON >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

fuzz-smoke: setup-fuzz
	bash scripts/run-fuzzers.sh $(or $(FUZZ_SECONDS),30)

bench: build-all
	$(BUILD_DIR)/bench/kessarin_bench $(ARGS)

# Both programs (the batch tool where its libraries are found) and what
# goes with them, and the library libkessarin with its header and
# kessarin.pc, and the Python module where it can be built, installed
# from the build tree: the bench and the tests are neither built nor
# installed.
install: setup-batch setup-python
	@$(CONFIGURE_PROGRAM)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kessarin_installed
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip

# A tree of its own, without tests or benchmarks, so that the package holds
# exactly what a user's build installs.
package: setup-package
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESSARIN_BENCH=OFF \
	    -DKESSARIN_WERROR=OFF >/dev/null
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	rm -f $(PACKAGE_DIR)/*kessarin*.deb
	cd $(PACKAGE_DIR) && cpack -G DEB >/dev/null
	@ls $(PACKAGE_DIR)/*kessarin*.deb

package-check:
	bash scripts/check-package.sh

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz build-program $(PACKAGE_DIR) $(WEB_DIR)

# The page in the browser: make web, web-serve, web-test, web-bench.
include web/web.mk
