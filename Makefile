# Three commands do everything on a fresh Debian 12 machine:
#   make play   Chronavel in a window on the desktop, the keyboard as the remote
#   make run    the simulated receiver plays the Chronavel demo on its demo disk
#   make test   builds and runs every test, natively and under qemu-mipsel
# make play and make run build only tapsim and the plug-in; make test builds all.
# make web puts Chronavel in a web page: build/web/, static files to publish.
JOBS ?= $(shell nproc)
BUILD ?= build
CROSS ?= build-mipsel
ASAN ?= build-asan
WEB ?= build-web
RUN_DIR ?= $(BUILD)/run
# Seconds per fuzz target: make fuzz runs 60 unless given; a campaign runs
# until every target has done 10 million inputs unless given.
FUZZ_SECONDS ?=
PLAY_ARGS ?=
# make play starts on a fresh demo disk unless PLAY_KEEP=1 is given
# (PLAY_ARGS='--disk DIR' plays on a disk of the user's, which is kept).
PLAY_DISK := $(BUILD)/play/disk
PLAY_KEEP ?=
# Paths in PLAY_ARGS and RUN_ARGS are taken from the folder make was typed in
# (make -C keeps the shell's PWD).
HERE := $(or $(wildcard $(PWD)),$(CURDIR))
RUN_ARGS ?= --script $(patsubst $(HERE)/%,%,$(CURDIR)/data/demo.keys)

.PHONY: all bootstrap native tapsim mipsel asan web build play run test test-native test-mipsel test-asan \
	package artwork fonts gallery languages docs golden bench fuzz fuzz-campaign fuzz-coverage format \
	clean

all: build

bootstrap:
	@tools/bootstrap.sh

$(BUILD)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(CROSS)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(CROSS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake

native: bootstrap $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

mipsel: bootstrap $(CROSS)/CMakeCache.txt
	cmake --build $(CROSS) -j $(JOBS)

$(ASAN)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DCHRONAVEL_SANITIZE=ON

asan: bootstrap $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)

build: native

# The web page in build/web/: Chronavel and the simulated receiver built with
# Emscripten (emcc finds its JavaScript modules in Debian's folder of them).
WEB_ENV = NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
$(WEB)/CMakeCache.txt: | bootstrap
	$(WEB_ENV) emcmake cmake -S . -B $(WEB) -Wno-dev -DCMAKE_BUILD_TYPE=Release \
		-DWEB_OUT=$(abspath $(BUILD))/web

web: bootstrap $(WEB)/CMakeCache.txt
	$(WEB_ENV) cmake --build $(WEB) -j $(JOBS)

# What make play and make run need: tapsim, the plug-in and the firmware
# objects, not the test programs.
tapsim: bootstrap $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tapsim

PLAY_TAPSIM = $(abspath $(BUILD))/tapsim --window --disk $(abspath $(PLAY_DISK)) $(PLAY_ARGS)

# Only the disk is made anew: F12 shots and --record files land where the
# user's paths say.
play: tapsim
	@if [ -z "$(PLAY_KEEP)" ] && [ -d $(PLAY_DISK)/ProgramFiles ]; then rm -rf $(PLAY_DISK); fi; \
	mkdir -p $(dir $(PLAY_DISK))
	@echo '$(subst $(HERE)/,,$(PLAY_TAPSIM))'; cd $(HERE) && $(PLAY_TAPSIM)

# The closing message is read from tapsim's report and the disk's DST.ini; it
# comes also when tapsim fails, and make then fails with tapsim's exit code.
RUN_OUT = $(abspath $(RUN_DIR))
RUN_TAPSIM = $(abspath $(BUILD))/tapsim --disk $(RUN_OUT)/disk --png-dir $(RUN_OUT)/steps \
	--png $(RUN_OUT)/screen.png --report $(RUN_OUT)/report.json $(RUN_ARGS)
RUN_SAVED = $(RUN_OUT)/disk/ProgramFiles/Settings/DST.ini

run: tapsim
	rm -rf $(RUN_DIR) && mkdir -p $(RUN_DIR)
	@echo '$(subst $(HERE)/,,$(RUN_TAPSIM))'; rc=0; (cd $(HERE) && $(RUN_TAPSIM)) || rc=$$?; \
	if [ -f $(RUN_SAVED) ]; then cp $(RUN_SAVED) $(RUN_DIR)/DST.ini; fi; \
	python3 tools/run_summary.py --report $(RUN_DIR)/report.json --rc $$rc \
		--before data/DST.ini --after $(RUN_SAVED) \
		--screen $(RUN_DIR)/screen.png \
		--where "screenshots in $(RUN_DIR)/steps, DST.ini after the run in $(RUN_DIR), report $(RUN_DIR)/report.json"; \
	exit $$rc

# The native suite loads the web page in a browser too.
# Each tree's results, for the closing lines (tools/test_summary.py).
JUNIT = ctest-results.xml
CTEST = ctest --output-on-failure -j $(JOBS) --output-junit $(JUNIT) --test-dir
SUMMARY = python3 tools/test_summary.py

test-native: native web
	@rm -f $(BUILD)/$(JUNIT); rc=0; $(CTEST) $(BUILD) || rc=$$?; \
	$(SUMMARY) native=$(BUILD)/$(JUNIT); exit $$rc

# The mipsel suite packs and tests the whole SDK, which takes the native tree too.
test-mipsel: native mipsel
	@rm -f $(CROSS)/$(JUNIT); rc=0; $(CTEST) $(CROSS) || rc=$$?; \
	$(SUMMARY) mipsel=$(CROSS)/$(JUNIT); exit $$rc

# The native suite once more with AddressSanitizer, UBSan and LeakSanitizer.
test-asan: asan
	@rm -f $(ASAN)/$(JUNIT); rc=0; ASAN_OPTIONS=detect_leaks=1 $(CTEST) $(ASAN) || rc=$$?; \
	$(SUMMARY) asan=$(ASAN)/$(JUNIT); exit $$rc

# Every tree runs even when an earlier one fails; the closing lines count
# them all.
test: native web mipsel asan
	@rm -f $(BUILD)/$(JUNIT) $(CROSS)/$(JUNIT) $(ASAN)/$(JUNIT); rc=0; \
	$(CTEST) $(BUILD) || rc=1; \
	$(CTEST) $(CROSS) || rc=1; \
	ASAN_OPTIONS=detect_leaks=1 $(CTEST) $(ASAN) || rc=1; \
	echo; $(SUMMARY) native=$(BUILD)/$(JUNIT) mipsel=$(CROSS)/$(JUNIT) asan=$(ASAN)/$(JUNIT) || rc=1; \
	exit $$rc

# The release plug-in for the receiver, checked, with fonts and language file.
package: mipsel
	cmake --build $(CROSS) --target release_package

.PHONY: sdk docs-api

# The SDK for other plug-ins: dist/wyvex-sdk-<version>-<arch>.tar.gz (see sdk/SDK.md).
sdk: native mipsel web
	tools/make_sdk.sh $(BUILD) $(CROSS) dist $(WEB)

# The reference of the public API from the headers' comments.
docs-api: native
	cmake --build $(BUILD) --target docs_api
	@echo "make docs-api: $(BUILD)/docs-api/html/index.html"

# Remake the committed built-in pictures and fonts from their generators.
artwork: native
	cmake --build $(BUILD) --target artwork

fonts: native
	cmake --build $(BUILD) --target fonts

# Sample texts, every picture and the message window: build/gallery.png.
gallery: native
	cmake --build $(BUILD) --target gallery

# The pictures of the README and docs/, docs/*.png, drawn anew (tests hold them
# to the build).
docs: native
	cmake --build $(BUILD) --target docs

# The end-to-end suite's golden screenshots tests/golden/*.png, drawn anew;
# look at what changed before committing them.
golden: native
	CHRONAVEL_UPDATE_GOLDEN=1 ctest --test-dir $(BUILD) -R '^e2e\.Golden\.' --output-on-failure

# The menu in each of the 17 languages of Chronavel.lng: build/languages.png.
languages: native
	cmake --build $(BUILD) --target languages

# Benchmarks against the physical floor and against peers, and the plug-in's
# own MIPS32 instructions under qemu (not tests).
bench: native mipsel web
	cmake --build $(BUILD) --target bench -j $(JOBS)
	cmake --build $(CROSS) --target bench -j $(JOBS)
	python3 bench/run_bench.py $(BUILD) --mipsel $(CROSS)
	/usr/bin/python3 bench/web_bench.py $(BUILD)/web

# Every fuzz target for FUZZ_SECONDS seconds (clang, libFuzzer, ASan + UBSan),
# with the inputs per second of each.
fuzz: bootstrap
	FUZZ_BUILD=$(CURDIR)/build-fuzz fuzz/run.sh $(or $(FUZZ_SECONDS),60)

# Every fuzz target until 10 million inputs (or FUZZ_SECONDS each), then the
# corpus merged and minimised into fuzz/corpus and the table in
# build-fuzz/campaign.md.
fuzz-campaign: bootstrap
	FUZZ_BUILD=$(CURDIR)/build-fuzz fuzz/run.sh --campaign $(FUZZ_SECONDS)

# The committed corpus replayed through a coverage build: line, branch and
# function coverage per folder (build-fuzz-cov/coverage.md).
fuzz-coverage: bootstrap
	cmake -S . -B build-fuzz-cov -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
		-DCHRONAVEL_FUZZ=ON -DCHRONAVEL_FUZZ_COVERAGE=ON >/dev/null
	cmake --build build-fuzz-cov --target fuzz_all -j $(JOBS) >/dev/null
	python3 fuzz/coverage.py build-fuzz-cov

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(CROSS) $(ASAN) $(WEB) build-fuzz build-fuzz-cov dist
