# Ostra: `make run` builds the Release engine and starts it; `make test` builds
# and runs every test on the Release build and on a sanitizer build.

JOBS      ?= $(shell nproc)
PACKAGES  := cmake g++ make libgtest-dev libgaviotatb-dev gaviotatb
CMAKE_CFG := cmake -S . -Wno-dev

export ASAN_OPTIONS  := halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS := halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS  := halt_on_error=1:second_deadlock_stack=1

.PHONY: all run build build-san build-tsan test test-release test-san test-tsan deps format clean fuzz fuzz-build

all: build

deps:
	@scripts/ensure-packages $(PACKAGES)

build: deps
	@$(CMAKE_CFG) -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build -j $(JOBS)

build-san: deps
	@$(CMAKE_CFG) -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_SANITIZE=address >/dev/null
	@cmake --build build-san -j $(JOBS)

build-tsan: deps
	@$(CMAKE_CFG) -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS)

run: build
	@./build/ostra

test: test-release test-san test-tsan

test-release: build
	@echo "== tests: Release build =="
	@cd build && ctest --output-on-failure -j $(JOBS) --timeout 600

test-san: build-san
	@echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer build =="
	@cd build-san && ctest --output-on-failure -j $(JOBS) --timeout 900

# Fuzzing: FUZZ_SECONDS per in-process fuzzer (libFuzzer, clang), on a build
# instrumented for coverage with AddressSanitizer and UBSan. New corpus entries
# go to build-fuzz/corpus; findings are written to build-fuzz/findings.
FUZZ_SECONDS ?= 300
FUZZ_PACKAGES := clang libclang-rt-14-dev

fuzz-build: deps
	@scripts/ensure-packages $(FUZZ_PACKAGES)
	@CC=clang CXX=clang++ $(CMAKE_CFG) -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DOSTRA_SANITIZE=address -DOSTRA_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fen_fuzz moves_fuzz

fuzz: fuzz-build
	@for target in fen moves; do \
	    mkdir -p build-fuzz/corpus/$$target build-fuzz/findings; \
	    echo "== fuzzing $$target for $(FUZZ_SECONDS) s"; \
	    build-fuzz/tests/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	        -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ \
	        build-fuzz/corpus/$$target tests/fuzz/corpus/$$target 2>&1 | \
	        grep -E '^(stat::number_of_executed_units|stat::new_units_added)|ERROR|runtime error|finding' || true; \
	    if ls build-fuzz/findings/* >/dev/null 2>&1; then echo "fuzz: findings in build-fuzz/findings"; exit 1; fi; \
	done

# The tests that run several threads at once (label "threads"), under TSan.
test-tsan: build-tsan
	@echo "== tests: ThreadSanitizer build, threaded tests =="
	@cd build-tsan && ctest --output-on-failure -j $(JOBS) --timeout 900 -L threads

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf build build-san build-tsan build-fuzz
