# Ostra: `make run` builds the Release engine and starts it; `make test` builds
# and runs every test on the Release build and on a sanitizer build, and checks
# both builds' bench node count against the file BENCH (and BENCH against the
# last "Bench: N" line of the log). `make check` is the short loop of a
# developer; `make help` lists the targets.
# The Release build is profile-guided and link-time optimised (scripts/release-build);
# `make build NATIVE=1` also tunes it for this machine's processor (not portable).

JOBS      ?= $(shell nproc)
NATIVE    ?= 0
PACKAGES  := cmake g++ make libgtest-dev libgaviotatb-dev gaviotatb
CMAKE_CFG := cmake -S . -Wno-dev

export ASAN_OPTIONS  := halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS := halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS  := halt_on_error=1:second_deadlock_stack=1

.PHONY: all exe help run build build-san build-tsan test check test-release test-san test-tsan test-wine test-syzygy5 check-bench check-layers deps fathom-source format format-check clean fuzz fuzz-build bench windows windows-deps

# `make EXE=path` builds only the Release engine (the profile-guided build of
# `make build`, falling back as it does, in build-exe/) and copies it to path,
# as testing frameworks build an engine on their workers: it needs cmake, make
# and a C++ compiler (CXX and CC are honoured), and checks no package and
# builds no test and no bitbase library.
EXE ?=
ifneq ($(EXE),)
all: exe
else
all: build
endif

exe:
	@test -n "$(EXE)" || { echo "make exe: name the program, as in make EXE=path"; exit 2; }
	@sh scripts/release-build build-exe $(JOBS) $(NATIVE) engine
	@cp build-exe/ostra "$(EXE)"

help:
	@echo "make run           build the Release engine (build/ostra) and start it"
	@echo "make build         the Release build: profile-guided, link-time optimised (NATIVE=1: this processor)"
	@echo "make EXE=path      only the Release engine, built in build-exe/ and copied to path (CXX, CC honoured)"
	@echo "make check         the short loop: format check, layer check, Release tests, Release bench signature"
	@echo "make test          every test: the checks, Release, sanitizers, bench, TSan, Windows under Wine, five men, packaging"
	@echo "make format        rewrite every C++ file under git with clang-format"
	@echo "make format-check  list the C++ files clang-format would change; fail if there is one"
	@echo "make check-layers  list the includes of src/ that run up the layers; fail if there is one"
	@echo "make check-bench   the Release and sanitizer builds' bench node count against BENCH and the log"
	@echo "make test-release  the Release build's tests (ctest in build/)"
	@echo "make test-san      the AddressSanitizer + UBSan build's tests (build-san/)"
	@echo "make test-tsan     the threaded tests on the ThreadSanitizer build (build-tsan/)"
	@echo "make test-wine     the Windows build's tests under Wine, and the Linux tests driving ostra.exe"
	@echo "make test-syzygy5  the five-men Syzygy tests over ../shared/data (SYZYGY_TABLES=DIR); skipped without"
	@echo "make test-dist     install, Debian package and release archives, tested"
	@echo "make windows       cross-build build-win/ostra.exe, ostra-tool.exe, the two egbbdll.dll (profile-guided)"
	@echo "make bench         speed figures: perft, bench on 1-8 threads, nodes per second beside other engines"
	@echo "make fuzz          10 minutes of fuzzing (FUZZ_MINUTES=N or FUZZ_SECONDS=N)"
	@echo "make install       install into PREFIX (default /usr/local; DESTDIR for staging); make uninstall"
	@echo "make deb           build-dist/ostra_<version>_amd64.deb"
	@echo "make dist          the Linux and Windows release archives in build-dist/"
	@echo "make clean         remove every build folder"
	@echo "JOBS=N limits the parallel build and test jobs (default: every core)."

deps:
	@sh scripts/ensure-packages $(PACKAGES)

# The Syzygy library compiles Fathom, the Syzygy probing code, from the source of
# Debian's fathom package, fetched once with apt into build-src/fathom/ for every
# build (Linux and Windows; egbblib/fathom.c says why not Debian's libfathom).
fathom-source:
	@sh scripts/fetch-debian-source fathom build-src/fathom

build: deps fathom-source
	@sh scripts/release-build build $(JOBS) $(NATIVE)

build-san: deps fathom-source
	@$(CMAKE_CFG) -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_SANITIZE=address >/dev/null
	@cmake --build build-san -j $(JOBS)

build-tsan: deps fathom-source
	@$(CMAKE_CFG) -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS)

# The Windows programs, cross-built with mingw-w64: build-win/ostra.exe and
# build-win/ostra-tool.exe, statically linked, profile-guided (trained under
# Wine in build-win-pgo/) and link-time optimised as the Linux build is.
WIN_PACKAGES := g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 googletest

windows-deps:
	@sh scripts/ensure-packages $(WIN_PACKAGES)

# The two egbbdll.dll are built over the Gaviota probing code and Fathom from
# Debian's source packages.
windows: windows-deps fathom-source
	@sh scripts/fetch-debian-source gaviotatb build-win/gaviotatb || true
	@sh scripts/release-build --windows build-win $(JOBS) \
	    -DOSTRA_GAVIOTA_SOURCE_DIR=$(CURDIR)/build-win/gaviotatb/source

run: build
	@./build/ostra

test: format-check check-layers test-release test-san check-bench test-tsan test-wine test-syzygy5 test-dist

# The short loop while working: formatting, layers, the Release build's tests
# and its bench signature (the sanitizer builds are left to `make test`).
check: format-check check-layers test-release
	@echo "== bench signature: Release build against BENCH and the last Bench line =="
	@sh scripts/check-bench build

# The layer rule of src/ (README.md, "Layout"): no include runs back up.
check-layers:
	@sh scripts/check-layers

# The analysis test (tests/analyse/report_test) shows the report page in
# headless Chromium, with fonts, and reads the annotated games with pgn-extract.
ANALYSE_PACKAGES := chromium fonts-dejavu-core pgn-extract python3

test-release: build
	@sh scripts/ensure-packages $(ANALYSE_PACKAGES)
	@echo "== tests: Release build =="
	@cd build && ctest --output-on-failure -j $(JOBS) --timeout 600

test-san: build-san
	@echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer build =="
	@cd build-san && ctest --output-on-failure -j $(JOBS) --timeout 900

# The search's signature: `ostra-tool bench` of the Release and the sanitizer
# builds against the file BENCH, and BENCH against the last "Bench: N" line in
# the commit messages (not compared, saying so, without git or without such a
# line in the history).
check-bench: build build-san
	@echo "== bench signature: Release and sanitizer builds against BENCH and the last Bench line =="
	@sh scripts/check-bench build build-san

# Fuzzing, all at once for a total wall-clock budget of FUZZ_SECONDS (or
# FUZZ_MINUTES; default 10 minutes): the in-process fuzzers (libFuzzer, clang) on
# a build instrumented for coverage with AddressSanitizer and UBSan, and the
# protocol fuzzer with FUZZ_JOBS sessions at a time against build-san/ostra.
# New corpus entries go to build-fuzz/corpus; findings to build-fuzz/findings
# and build-san/fuzz-findings.
FUZZ_MINUTES ?= 10
FUZZ_SECONDS ?= $(shell echo $$(( $(FUZZ_MINUTES) * 60 )))
FUZZ_JOBS ?= 2
FUZZ_PACKAGES := clang libclang-rt-14-dev

fuzz-build: deps fathom-source
	@sh scripts/ensure-packages $(FUZZ_PACKAGES)
	@CC=clang CXX=clang++ $(CMAKE_CFG) -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DOSTRA_SANITIZE=address -DOSTRA_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fen_fuzz moves_fuzz

fuzz: fuzz-build build-san
	@echo "== fuzzing for $(FUZZ_SECONDS) s"
	@sh scripts/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Speed figures of the Release build: perft suite, and the search benchmark with
# 1, 2, 4 and 8 threads (as many as there are cores); then the engine's nodes per
# second beside two other engines' (../shared/tools/speed).
BENCH_PACKAGES := glaurung ethereal-chess

bench: build
	@sh scripts/ensure-packages $(BENCH_PACKAGES)
	@sh scripts/bench build

# The Windows build under Wine: its unit tests, then the protocol tests of the
# Linux build driving the Windows programs (scripts/test-wine).
test-wine: build windows
	@echo "== tests: Windows build under Wine =="
	@sh scripts/test-wine build-win build $(JOBS)

# The five-men stage: the tests named FiveMen*, over Syzygy tables too large for
# the repository, from SYZYGY_TABLES (default ../shared/data, beside the
# checkout): syzygy5/ (KRPvKR and the four tables its pawn promotes into) with
# syzygy/ (every table of three and four men). On the Release build (values
# against stockfish's), the ThreadSanitizer build (the threaded ones) and the
# Windows build under Wine (scripts/test-syzygy5); without SYZYGY_TABLES/syzygy5
# it says in one line that it was skipped.
SYZYGY_TABLES ?= ../shared/data

test-syzygy5: build build-tsan windows
	@if [ -d "$(SYZYGY_TABLES)/syzygy5" ] && [ -d "$(SYZYGY_TABLES)/syzygy" ]; then \
	  echo "== tests: five-men Syzygy tables of $(SYZYGY_TABLES) =="; \
	  sh scripts/ensure-packages stockfish && \
	  sh scripts/test-syzygy5 "$(SYZYGY_TABLES)" build build-tsan build-win; \
	else \
	  echo "== tests: five-men Syzygy tables: skipped, no $(SYZYGY_TABLES)/syzygy5 and syzygy =="; \
	fi

# The tests that run several threads at once (label "threads"), under TSan.
test-tsan: build-tsan
	@echo "== tests: ThreadSanitizer build, threaded tests =="
	@cd build-tsan && ctest --output-on-failure -j $(JOBS) --timeout 900 -L threads

# Installation and release files. `make install` / `make uninstall` with PREFIX
# (default /usr/local) and DESTDIR; `make deb` and `make dist` write to build-dist/.
# The version is the first line of the file VERSION (read by the scripts).
PREFIX       ?= /usr/local
DESTDIR      ?=
DIST_DIR     := build-dist
DIST_PACKAGES := dpkg-dev lintian zip unzip

.PHONY: install uninstall deb dist dist-deps test-dist

install: build
	@sh scripts/install install build "$(DESTDIR)" "$(PREFIX)"

uninstall:
	@sh scripts/install uninstall "$(DESTDIR)" "$(PREFIX)"

dist-deps: deps
	@sh scripts/ensure-packages $(DIST_PACKAGES)

deb: build dist-deps
	@sh scripts/package deb build $(DIST_DIR)

dist: build windows dist-deps
	@sh scripts/package tar build $(DIST_DIR)
	@sh scripts/package zip build-win $(DIST_DIR)

# Installs into a temporary DESTDIR and drives the installed engine, builds the
# package (file list, lintian) and unpacks the archives; then make EXE=path in
# fresh copies of the tree (tests/dist/exe_test).
test-dist: build windows dist-deps
	@echo "== tests: install, Debian package, release archives, make EXE=path =="
	@MAKE="$(MAKE)" sh tests/dist/dist_test
	@MAKE="$(MAKE)" JOBS="$(JOBS)" sh tests/dist/exe_test

# Formatting of every C++ file under git by .clang-format: `make format`
# rewrites them, `make format-check` lists those it would change and fails.
FORMAT_PACKAGES := clang-format

format:
	@sh scripts/ensure-packages $(FORMAT_PACKAGES)
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	@sh scripts/ensure-packages $(FORMAT_PACKAGES)
	@sh scripts/check-format

clean:
	@rm -rf build build-pgo build-exe build-exe-pgo build-san build-tsan build-fuzz build-win build-win-pgo build-src $(DIST_DIR)
