# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
ifeq ($(WERROR),1)
  CMAKE_FLAGS += -DQUORBEL_WERROR=ON
endif
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

SANITIZE_BUILD ?= build-sanitize

PREFIX ?= /usr/local

.PHONY: all run test test-sanitize build install package clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --parallel $(JOBS)

run: $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) --parallel $(JOBS) --target quorbel
	@$(BUILD)/app/quorbel

test: build
	ctest --test-dir $(BUILD) --output-on-failure --parallel $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=$(SANITIZE_BUILD) CMAKE_FLAGS="$(CMAKE_FLAGS) -DQUORBEL_SANITIZE=ON"

# Installs into PREFIX; no root needed for a prefix of your own.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package in $(BUILD), checked by installing it into a scratch root.
package: build
	cd $(BUILD) && cpack -G DEB
	tests/package_test.sh $(BUILD)
	if command -v lintian >/dev/null; then lintian --fail-on error $(BUILD)/quorbel_*.deb; fi

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)

# Each fuzz target for FUZZ_SECONDS, from the committed corpus; a crash fails.
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
FUZZ_TARGETS = line_reader quiz

.PHONY: fuzz
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUORBEL_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) --parallel $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzzer)
	set -e; for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/found/$$target; \
	  $(FUZZ_BUILD)/fuzz/$${target}_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -print_final_stats=1 $(FUZZ_BUILD)/found/$$target fuzz/corpus/$$target; \
	done

# Windows x86-64: a static quorbel.exe from mingw-w64, and its tests under wine.
WINDOWS_BUILD ?= build-windows
export WINEDEBUG ?= -all

.PHONY: windows test-windows
$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake $(CMAKE_FLAGS)

windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) --parallel $(JOBS) --target quorbel

test-windows: $(WINDOWS_BUILD)/CMakeCache.txt build
	wine cmd /c exit >/dev/null 2>&1 || true  # The first start sets up wine.
	cmake --build $(WINDOWS_BUILD) --parallel $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --parallel $(JOBS)
	tests/windows_test.sh $(WINDOWS_BUILD)/app/quorbel.exe $(BUILD)/tests/e2e_test

# The channel's speed over the fake, then the program against its floor.
BENCH_BUILD ?= build-bench

.PHONY: bench
bench:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) --parallel $(JOBS) --target quorbel channel_bench floor
	$(BENCH_BUILD)/bench/channel_bench
	python3 bench/compare.py $(BENCH_BUILD)/app/quorbel $(BENCH_BUILD)/bench/floor --scaling

# make lint: every C and C++ source formatted as .clang-format says, then the checks
# of .clang-tidy over the compile commands of a clang build (configured, not built).
LINT_BUILD ?= build-lint
LINT_SOURCES = $(shell find app bench console fuzz quiz testing tests -name '*.c' -o -name '*.cpp' -o -name '*.h')

.PHONY: lint
lint:
	clang-format --dry-run -Werror $(LINT_SOURCES)
	cmake -S . -B $(LINT_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUORBEL_FUZZ=ON \
	  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(CMAKE_FLAGS) >/dev/null
	run-clang-tidy -p $(LINT_BUILD) -quiet -j $(JOBS) \
	  -header-filter='$(CURDIR)/(app|bench|console|fuzz|quiz|testing|tests)/' >$(LINT_BUILD)/tidy.log 2>&1 || \
	  { grep -v '^clang-tidy' $(LINT_BUILD)/tidy.log; exit 1; }
