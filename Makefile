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

# make package: the Debian package, optimised and hardened with dpkg-buildflags' flags
# in its own tree, the same bytes from any folder; checked installed, and by lintian.
PACKAGE_BUILD ?= build-package
# Each tool it needs, with the Debian package that has it.
PACKAGE_TOOLS = dpkg-deb:dpkg dpkg-buildflags:dpkg-dev dpkg-shlibdeps:dpkg-dev \
  dpkg-parsechangelog:dpkg-dev file:file man:man-db lintian:lintian hardening-check:devscripts
# Every timestamp in the package: the last commit's, or without git the changelog's; CPack
# stages under umask 022, so every folder is 0755 whatever the caller's umask.
SOURCE_DATE_EPOCH ?= $(or $(if $(wildcard .git),$(shell git log -1 --format=%ct 2>/dev/null)),\
  $(shell dpkg-parsechangelog -l doc/changelog -S Timestamp))

# Stops, naming in one line the Debian packages missing from $(1), a list of tool:package.
define check-tools
@missing=$$(for tool in $(1); do \
  command -v $${tool%%:*} >/dev/null || echo $${tool#*:}; done | sort -u | xargs); \
[ -z "$$missing" ] || { echo "make $@ needs the Debian packages: $$missing"; exit 1; }
endef

package:
	$(call check-tools,$(PACKAGE_TOOLS))
	eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_INSTALL_BINDIR:PATH=games -DQUORBEL_HARDEN=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
	  -DCMAKE_CXX_FLAGS="$$CPPFLAGS $$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$$LDFLAGS"
	cmake --build $(PACKAGE_BUILD) --parallel $(JOBS) --target quorbel docs
	rm -f $(PACKAGE_BUILD)/quorbel_*.deb
	cd $(PACKAGE_BUILD) && umask 022 && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cpack -G DEB
	tests/package_test.sh $(PACKAGE_BUILD)
	lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
	  $(PACKAGE_BUILD)/quorbel_*.deb

# make windows-package: quorbel-VERSION-windows-x86_64.zip, the same bytes from any folder,
# with the stripped program, README.txt and LICENSE.txt in CR LF; then the zip's program
# takes a scripted quiz under wine. strip dates the program's header from SOURCE_DATE_EPOCH.
WINDOWS_PACKAGE_BUILD ?= build-windows-package
VERSION = $(shell awk '/^project/ {print $$3}' CMakeLists.txt)
WINDOWS_ZIP = $(WINDOWS_PACKAGE_BUILD)/quorbel-$(VERSION)-windows-x86_64.zip
WINDOWS_STAGE = $(WINDOWS_PACKAGE_BUILD)/zip
WINDOWS_PACKAGE_TOOLS = x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64 zip:zip unzip:unzip \
  wine:wine

.PHONY: windows-package
windows-package: $(BUILD)/CMakeCache.txt
	$(call check-tools,$(WINDOWS_PACKAGE_TOOLS))
	cmake --build $(BUILD) --parallel $(JOBS) --target quorbel
	cmake -S . -B $(WINDOWS_PACKAGE_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_PACKAGE_BUILD) --parallel $(JOBS) --target quorbel
	rm -rf $(WINDOWS_STAGE) $(WINDOWS_ZIP) && mkdir $(WINDOWS_STAGE)
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) x86_64-w64-mingw32-strip \
	  -o $(WINDOWS_STAGE)/quorbel.exe $(WINDOWS_PACKAGE_BUILD)/app/quorbel.exe
	sed 's/$$/\r/' doc/windows-readme.txt >$(WINDOWS_STAGE)/README.txt
	sed 's/$$/\r/' LICENSE >$(WINDOWS_STAGE)/LICENSE.txt
	chmod 755 $(WINDOWS_STAGE)/quorbel.exe && chmod 644 $(WINDOWS_STAGE)/*.txt
	touch -d @$(SOURCE_DATE_EPOCH) $(WINDOWS_STAGE)/*
	cd $(WINDOWS_STAGE) && \
	  TZ=UTC zip -X -q ../$(notdir $(WINDOWS_ZIP)) LICENSE.txt README.txt quorbel.exe
	tests/windows_package_test.sh $(WINDOWS_ZIP) $(BUILD)/app/quorbel
