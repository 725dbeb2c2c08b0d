# Front door: `make run`, `make test`, `make test-unit`, `make test-stress`,
# `make test-sanitize`, `make soak`, `make bench`, `make deb`, `make test-deb`, `make dist`,
# `make format`, `make format-check`, `make web`, `make web-run`, `make windows`,
# `make windows-dist`, `make clean`.
BUILD ?= build
# The build folders are make projects of their own: their recursive makes need not say
# each time which folder they enter and leave.
MAKEFLAGS += --no-print-directory
# The fuzzers build with clang, the sanitized suite with g++, each in a folder of its own.
FUZZ_BUILD ?= build-fuzz
SANITIZE_BUILD ?= build-sanitize
# The browser build (emscripten) and the port `make web-run` serves it on (another when
# that one is taken).
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
# The Windows build (mingw-w64): the libraries it cross-builds from Debian's sources (and
# their unpacked sources, src/), kept between builds, and the game's own folder below it;
# the zip and the installer go beside that.
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc)
# A new build folder is generated for Ninja when it is installed (scripts/install-deps
# installs it): it schedules the same build with less overhead than make. A folder
# keeps the generator it was first made with, because CMake cannot switch one: an older
# folder made for make goes on building with make, and `make clean` lets the next build
# use Ninja. CMAKE_GENERATOR in the environment, as CMake reads it, chooses otherwise.
cmake_generator = $$(test -n "$${CMAKE_GENERATOR-}" || test -e "$(1)/CMakeCache.txt" || \
  ! command -v ninja >/dev/null || echo -G Ninja)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DMARULE_WERROR=ON
endif
# ccache, where it is installed, in front of the native folders' compilers: a new folder
# (a fresh clone, `make clean`) compiles only what the cache does not hold yet. The
# browser build and the Debian package's builds go without.
CCACHE := $(shell command -v ccache 2>/dev/null)
NATIVE_FLAGS = $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) $(CMAKE_FLAGS)
# Which tests run (CTest labels, cmake/TestLabels.cmake): LABEL=unit, golden, e2e, web or
# package runs that label's alone; the long full forms (label slow), whose shortened forms
# always run, only with SLOW=yes.
LABEL ?=
SLOW ?= no
CTEST_SELECT = $(if $(LABEL),-L '$(LABEL)') $(if $(filter yes,$(SLOW)),,-LE slow)
# `make test-stress`: runs of the whole suite beside the processor hog.
N ?= 5
# `make soak`: executions of each fuzzer, shared among this many processes.
SOAK_RUNS ?= 1000000
SOAK_WORKERS ?= 8

# Leaks the sanitizers find in system libraries, and what every sanitized test run needs.
SANITIZE_ENV = \
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps deps-deb configure build run test test-unit test-stress fuzz-build test-sanitize \
  soak bench deb test-deb dist format format-check web-deps web web-run windows-deps windows \
  windows-dist clean

deps:
	@scripts/install-deps

deps-deb:
	@scripts/install-deps deb

configure: deps
	@cmake -S . -B $(BUILD) $(call cmake_generator,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMARULE_WEB_BUILD=$(CURDIR)/$(WEB_BUILD) -DMARULE_WINDOWS_BUILD=$(CURDIR)/$(WINDOWS_BUILD)/game \
	  $(NATIVE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/marule

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) $(call cmake_generator,$(FUZZ_BUILD)) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DMARULE_FUZZ=ON \
	  $(NATIVE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

# The suite (with the page in a browser and the Windows build under Wine), then the
# fuzzers' short runs, verbose so their execution counts show.
test: build fuzz-build web windows
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_SELECT)
	cd $(FUZZ_BUILD) && ctest --output-on-failure --verbose -j $(JOBS) $(CTEST_SELECT)

# The quick loop: the game's build and its unit tests alone (seconds), no browser build.
test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

# The whole suite N times (default 5) beside one busy process per core, then once pinned
# to two cores; for each test, how often it failed (scripts/test-stress, which builds
# first). Long: not in .ci/run.
test-stress:
	@N=$(N) JOBS=$(JOBS) BUILD=$(BUILD) FUZZ_BUILD=$(FUZZ_BUILD) scripts/test-stress

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) $(call cmake_generator,$(SANITIZE_BUILD)) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARULE_SANITIZE=ON $(NATIVE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) $(CTEST_SELECT)

soak: fuzz-build
	@fuzz/soak $(FUZZ_BUILD) $(SOAK_RUNS) $(SOAK_WORKERS)

# Emscripten's own tools find Debian's JavaScript modules (acorn, ...) only through this.
WEB_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

web-deps:
	@scripts/install-deps web

# The page takes its data (sprite sheet, sounds, icons) from the native build.
web: build web-deps
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) $(call cmake_generator,$(WEB_BUILD)) \
	  -DCMAKE_BUILD_TYPE=Release -DMARULE_NATIVE_BUILD=$(CURDIR)/$(BUILD) $(CMAKE_FLAGS) >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-run: web
	@web/serve.py --port $(WEB_PORT) $(WEB_BUILD)/site

# The game for 64-bit Windows, cross-built into $(WINDOWS_BUILD)/game: marule.exe,
# marule-headless.exe and the data, which the native build makes; then what a Windows player
# downloads from it.
windows-deps:
	@scripts/install-deps windows

windows: build windows-deps
	@JOBS=$(JOBS) scripts/build-windows-deps $(WINDOWS_BUILD)
	@cmake -S . -B $(WINDOWS_BUILD)/game $(call cmake_generator,$(WINDOWS_BUILD)/game) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DMARULE_WINDOWS_DEPS=$(CURDIR)/$(WINDOWS_BUILD)/deps \
	  -DCMAKE_PREFIX_PATH=$(CURDIR)/$(WINDOWS_BUILD)/deps -DCMAKE_BUILD_TYPE=Release \
	  -DMARULE_NATIVE_BUILD=$(CURDIR)/$(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(WINDOWS_BUILD)/game -j $(JOBS)
	@$(MAKE) --no-print-directory windows-dist

# What a Windows player downloads, from the Windows build's game folder and the sources of
# the libraries linked into it (their licences): the zip and the installer,
# $(WINDOWS_BUILD)/marule-VERSION-windows-x86_64.zip and -setup.exe, the same bytes from
# the same commit (scripts/windows-dist).
windows-dist:
	@scripts/windows-dist --licenses $(WINDOWS_BUILD)/src $(WINDOWS_BUILD)/game $(WINDOWS_BUILD)

bench: build web
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done
	@echo "== bench/web_bench.py"; /usr/bin/python3 bench/web_bench.py $(WEB_BUILD)/test-site $(BUILD)

# The Debian package, built from a copy of this tree in out/deb; the last line says where
# the .deb is.
deb: deps-deb
	@JOBS=$(JOBS) scripts/build-deb out/deb

# The package built twice and compared, lintian, then installed, run under autopkgtest and
# purged on this machine (needs root or sudo).
test-deb: deps-deb
	@JOBS=$(JOBS) scripts/test-deb

# The source tarball of the last commit, as a release or a distribution's source package
# holds it: out/dist/marule-VERSION.tar.gz from `git archive` (its files dated by the
# commit, compressed without a time stamp: one commit, the same bytes) and its SHA-256 in
# marule-VERSION.tar.gz.sha256 beside it. Changes not committed are not in it.
VERSION = $(shell sed -n 's/^project(marule .*VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
DIST = out/dist/marule-$(VERSION).tar.gz
dist:
	@git rev-parse --git-dir >/dev/null 2>&1 || \
	  { echo "make dist: the tarball is made from a git checkout's last commit" >&2; exit 1; }
	@test -z "$$(git status --porcelain --untracked-files=no)" || \
	  echo "make dist: changes not committed are left out" >&2
	@mkdir -p out/dist
	@git archive --format=tar --prefix=marule-$(VERSION)/ HEAD | gzip -9n > $(DIST)
	@cd $(dir $(DIST)) && sha256sum $(notdir $(DIST)) > $(notdir $(DIST)).sha256
	@echo "make dist: $(DIST), its checksum in $(DIST).sha256"

# The C++ sources against .clang-format, with Debian 12's clang-format: `format` rewrites
# them, `format-check` lists every difference and fails on one (.ci/run, first), then lints
# the Python and the JavaScript (scripts/lint).
SOURCES = scripts/source-files
format: deps
	@$(SOURCES) '*.cpp' '*.h' | xargs -0 -r clang-format -i

format-check: deps
	@$(SOURCES) '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror || \
	  { echo "format-check: the sources differ from .clang-format; make format rewrites them" >&2; \
	    exit 1; }
	@scripts/lint

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SANITIZE_BUILD) $(WEB_BUILD) $(WINDOWS_BUILD) out
