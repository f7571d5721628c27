# The page's build, included by the top Makefile: the engine and its C
# interface compiled by emscripten into two WebAssembly modules, one on a
# single thread (every page) and one with emscripten's pthreads (pages that
# are cross-origin isolated), and the static site around them:
#
#   build-web/site/index.html, style.css, js/  the page (web/)
#   build-web/site/kessarin.js, .wasm           the engine on one thread
#   build-web/site/kessarin-mt.js, .wasm, .worker.js  the engine on threads
#   build-web/site/examples/                    examples/ as it is
#
# The x86 kernels fall back to portable code by themselves under
# emscripten (they are built for __x86_64__ only); the step's portable
# loops over byte planes (src/space/byte_rows_portable.cpp) are replaced by the
# same functions in wasm's SIMD (web/wasm/byte_rows_simd.cpp), which give
# the same states. make web-bench also builds the one-thread module with
# the portable loops, to measure the two side by side:
#
#   build-web/site-portable/                    the page on the portable loops
#
# and make web-test checks the byte loops against the portable ones in a
# program of their own run by node (build-web/checks/byte_rows_check.js).
WEB_DIR := build-web
WEB_SITE := $(WEB_DIR)/site
# Debian's emscripten runs its JavaScript tools on node with Debian's
# modules (acorn), which node finds only through NODE_PATH.
WEB_NODE_PATH := /usr/share/nodejs:/usr/lib/nodejs
EMXX := NODE_PATH=$(WEB_NODE_PATH) em++

# The sources of the C interface's library, as CMakeLists.txt gathers them:
# the engine's and the interface's.
# The portable loops that web/wasm/*_simd.cpp replace.
WEB_REPLACED := src/space/byte_rows_portable.cpp
WEB_ENGINE_SOURCES := $(filter-out $(WEB_REPLACED), \
    $(sort $(wildcard src/rules/*.cpp src/space/*.cpp src/images/*.cpp src/system/*.cpp src/capi/*.cpp))) \
    $(wildcard web/wasm/*.cpp)
VERSION := $(shell sed -n 's/^project.kessarin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# Exceptions on: the C interface turns the engine's fatal ends and a failed
# allocation into statuses by catching them.
WEB_CXXFLAGS := -std=c++20 -O3 -DNDEBUG -msimd128 -fexceptions -DKESSARIN_VERSION='"$(VERSION)"' -Isrc -Iinclude -MMD -MP
# The list of sources as a file, rewritten when it changes, so that a
# source added or gone links the modules again.
WEB_SOURCES_LIST := $(WEB_DIR)/sources.list
$(shell mkdir -p $(WEB_DIR) && { echo '$(WEB_ENGINE_SOURCES)' | cmp -s - $(WEB_SOURCES_LIST) || \
    echo '$(WEB_ENGINE_SOURCES)' > $(WEB_SOURCES_LIST); })
WEB_ST_OBJECTS := $(patsubst %.cpp,$(WEB_DIR)/st/%.o,$(WEB_ENGINE_SOURCES))
WEB_MT_OBJECTS := $(patsubst %.cpp,$(WEB_DIR)/mt/%.o,$(WEB_ENGINE_SOURCES))
# The one-thread module again with the portable loops in place of the SIMD
# ones, for the benchmark's before and after.
WEB_PORTABLE_OBJECTS := $(patsubst %.cpp,$(WEB_DIR)/st/%.o,$(filter-out web/wasm/%_simd.cpp,$(WEB_ENGINE_SOURCES)) \
    $(WEB_REPLACED))

# What the worker calls: the whole C interface, and malloc and free for
# the texts and arrays it hands over.
WEB_PAREN := (
WEB_EXPORTS := $(shell grep -oE ' \**kessarin_[a-z_]+[$(WEB_PAREN)]' include/kessarin/kessarin.h | \
    sed 's/[^a-z_]//g; s/^/_/' | sort -u | tr '\n' ',')_malloc,_free
# openat and madvise wrapped: web/wasm/missing_calls.cpp refuses
# O_TMPFILE and MADV_DONTNEED, which emscripten only pretends to do. MODULARIZE: the worker makes the
# module with createKessarin(); 64-bit
# integers as BigInt (generations, seeds, counts); growing
# memory up to wasm32's 4 GiB, so that a space too large fails as a
# refused allocation (a message) and not as an abort.
WEB_LDFLAGS := -O3 -msimd128 -fexceptions -Wl,--wrap=openat,--wrap=madvise -sMODULARIZE=1 -sEXPORT_NAME=createKessarin -sENVIRONMENT=worker \
    -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sWASM_BIGINT=1 -sEXPORTED_FUNCTIONS=$(WEB_EXPORTS) \
    -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stackSave,stackRestore -sINCOMING_MODULE_JS_API=print,printErr,locateFile,mainScriptUrlOrBlob
# The threaded module starts its pool of workers with the module, so that a
# step's team can be had at once (a worker cannot wait for new workers to
# start while it computes). The page asks for at most this many threads.
WEB_THREADS := 8
# Memory grows with threads too: the page's code reads it afresh after
# every call (engine_worker.js, heapU8), which is what the warning is about.
WEB_MT_LDFLAGS := $(WEB_LDFLAGS) -pthread -sPTHREAD_POOL_SIZE=$(WEB_THREADS) -Wno-pthreads-mem-growth

WEB_PAGE_FILES := $(patsubst web/page/%,$(WEB_SITE)/%,$(wildcard web/page/*.html web/page/*.css web/page/js/*.js))

.PHONY: web web-site web-portable setup-web web-serve web-bench web-test web-test-run web-shot web-npm

# make web compiles JOBS sources at a time, like the other builds.
web: setup-web
	@$(MAKE) --no-print-directory -j $(JOBS) web-site

web-site: $(WEB_SITE)/kessarin.js $(WEB_SITE)/kessarin-mt.js $(WEB_PAGE_FILES) $(WEB_SITE)/js/state_colors.js \
    $(WEB_SITE)/examples/rulekess

setup-web:
	@bash scripts/setup-debian.sh web
	@[ -f src/capi/kessarin.cpp ] || { echo "make web: src/capi/kessarin.cpp, the engine's C interface, is missing" >&2; exit 1; }

$(WEB_DIR)/st/%.o: %.cpp
	@mkdir -p $(dir $@)
	@echo "em++ $<"
	@$(EMXX) $(WEB_CXXFLAGS) -c $< -o $@

$(WEB_DIR)/mt/%.o: %.cpp
	@mkdir -p $(dir $@)
	@echo "em++ -pthread $<"
	@$(EMXX) $(WEB_CXXFLAGS) -pthread -c $< -o $@

$(WEB_SITE)/kessarin.js: $(WEB_ST_OBJECTS) web/web.mk $(WEB_SOURCES_LIST)
	@mkdir -p $(dir $@)
	@echo "em++ -o $@"
	@$(EMXX) $(WEB_LDFLAGS) $(filter %.o,$^) -o $@

$(WEB_SITE)/kessarin-mt.js: $(WEB_MT_OBJECTS) web/web.mk $(WEB_SOURCES_LIST)
	@mkdir -p $(dir $@)
	@echo "em++ -pthread -o $@"
	@$(EMXX) $(WEB_MT_LDFLAGS) $(filter %.o,$^) -o $@

# The page on the portable loops: the site with its one-thread module
# linked again (the threaded one left out: the page then runs on one thread
# even when isolated).
web-portable: web
	@$(MAKE) --no-print-directory -j $(JOBS) $(WEB_DIR)/site-portable/kessarin.js

$(WEB_DIR)/site-portable/kessarin.js: $(WEB_PORTABLE_OBJECTS) $(WEB_SITE)/kessarin.js web/web.mk
	@rm -rf $(WEB_DIR)/site-portable
	@cp -r $(WEB_SITE) $(WEB_DIR)/site-portable
	@rm -f $(WEB_DIR)/site-portable/kessarin-mt.*
	@echo "em++ -o $@"
	@$(EMXX) $(WEB_LDFLAGS) $(filter %.o,$^) -o $@

# The check of the byte loops: web/wasm/byte_rows_simd.cpp beside the
# portable loops of src/space/byte_rows_portable.cpp, which are compiled
# under other names (reference_*, as the check declares them) so that the
# two can be linked into one program; byte_rows.cpp for the dispatch, and
# the x86 files for the fallbacks that the dispatch names.
WEB_CHECK := $(WEB_DIR)/checks/byte_rows_check.js
WEB_REFERENCE_NAMES := -Dcompute_byte_span_portable=reference_byte_span \
    -Dfind_first_byte_difference_portable=reference_first_difference \
    -Dfind_last_byte_difference_portable=reference_last_difference \
    -Dcount_byte_states_portable=reference_count_states \
    -Dcount_byte_differences_portable=reference_count_differences \
    -Dcount_byte_changes_portable=reference_count_changes
WEB_CHECK_OBJECTS := $(WEB_DIR)/checks/byte_rows_check.o $(WEB_DIR)/checks/byte_rows_reference.o \
    $(patsubst %.cpp,$(WEB_DIR)/st/%.o,web/wasm/byte_rows_simd.cpp src/space/byte_rows.cpp \
    src/space/byte_rows_avx2.cpp src/space/byte_rows_avx512.cpp)

$(WEB_DIR)/checks/byte_rows_reference.o: src/space/byte_rows_portable.cpp
	@mkdir -p $(dir $@)
	@echo "em++ $< (as reference_*)"
	@$(EMXX) $(WEB_CXXFLAGS) $(WEB_REFERENCE_NAMES) -c $< -o $@

$(WEB_DIR)/checks/byte_rows_check.o: web/tests/kernels/byte_rows_check.cpp
	@mkdir -p $(dir $@)
	@echo "em++ $<"
	@$(EMXX) $(WEB_CXXFLAGS) -c $< -o $@

$(WEB_CHECK): $(WEB_CHECK_OBJECTS) web/web.mk
	@echo "em++ -o $@"
	@$(EMXX) -O3 -msimd128 -fexceptions -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 $(filter %.o,$^) -o $@

$(WEB_SITE)/%: web/page/%
	@mkdir -p $(dir $@)
	@cp $< $@

# The state colours of the window for the page and its worker, taken
# from the engine's header so that there is one list of them.
$(WEB_SITE)/js/state_colors.js: src/images/state_colors.h
	@mkdir -p $(dir $@)
	@{ echo "// Made by make web from src/images/state_colors.h: the nine state colours."; \
	  printf 'self.STATE_RGB = ['; \
	  sed -n 's/^ *{\([0-9]*\), *\([0-9]*\), *\([0-9]*\)}.*/[\1, \2, \3], /p' $< | tr -d '\n'; \
	  echo '];'; } > $@
	@[ "$$(grep -o '\[[0-9]' $@ | wc -l)" = 9 ] || { echo "$@: not nine colours" >&2; rm -f $@; exit 1; }

# The examples as they are in the repository, every file of examples/.
$(WEB_SITE)/examples/rulekess: $(shell find examples -type f)
	@rm -rf $(WEB_SITE)/examples
	@cp -r examples $(WEB_SITE)/examples

# PORT=N serves on that port; without it, on a free one. Either way the
# address is printed. PLAIN=1 leaves out the cross-origin isolation
# headers (the page then runs on one thread, as from any static server).
web-serve: web
	python3 web/serve.py --root $(WEB_SITE) $(if $(PORT),--port $(PORT)) $(if $(PLAIN),--plain)

web-npm: setup-web
	cd web && npm ci --no-audit --no-fund --ignore-scripts >/dev/null

# What the page's scripts in web/tools and web/tests are told:
# the batch tool (built in BUILD_DIR) and the browser.
WEB_RUN := KESSARIN_BATCH=$(BUILD_DIR)/kessarin-batch CHROMIUM=/usr/bin/chromium

# Generations a second in headless Chromium beside the batch tool's, in
# one run.
web-bench: web web-portable web-npm batch
	@$(MAKE) --no-print-directory -j $(JOBS) $(WEB_CHECK)
	$(WEB_RUN) node web/tools/bench.mjs $(ARGS)

# The page's tests in Chromium; make test runs them too. They are skipped,
# saying so, only where the setup could not install emscripten or Chromium.
web-test: setup-web
	@if ! command -v emcc >/dev/null 2>&1 || ! [ -x /usr/bin/chromium ]; then \
	    echo "The page's tests are skipped: they need emscripten (emcc) and /usr/bin/chromium" \
	         "(bash scripts/setup-debian.sh web)"; \
	else $(MAKE) --no-print-directory web-test-run; fi

web-test-run: web web-npm batch
	@$(MAKE) --no-print-directory -j $(JOBS) $(WEB_CHECK)
	$(WEB_RUN) node --test --test-concurrency=1 web/tests/*.test.mjs

# The README's screenshot of the page.
web-shot: web web-npm
	$(WEB_RUN) node web/tools/shot.mjs docs/web/page.png

-include $(WEB_ST_OBJECTS:.o=.d) $(WEB_MT_OBJECTS:.o=.d) $(WEB_PORTABLE_OBJECTS:.o=.d) $(WEB_CHECK_OBJECTS:.o=.d)
