# The two commands a newcomer needs: `make run` and `make test`; `make help` lists the rest.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

SANITIZE_BUILD ?= build-sanitize

PREFIX ?= /usr/local

.PHONY: all run test test-sanitize build install package clean help

all: build

# Configuring: every build tree is made by $(call configure,DIR,PRESET,EXTRA_FLAGS) from its
# configure preset in CMakePresets.json, which defines each tree once; DIR overrides the
# preset's folder. DIR is configured afresh unless it is complete and was made by the same
# cmake command line, kept in DIR/.configure-args, since CMakePresets.json last changed.
# A failed configure leaves no record, so the next one starts over.
WERROR_FLAGS = $(if $(filter 1,$(WERROR)),-DQUORBEL_WERROR=ON)
cmake_args = $(strip --preset $(2) -S . -B $(1) $(3) $(WERROR_FLAGS) $(CMAKE_FLAGS))
shell_quote = '$(subst ','\'',$(1))'
configure = @set -e; args=$(call shell_quote,$(call cmake_args,$(1),$(2),$(3))); \
  if [ ! -f $(1)/build.ninja ] || [ ! -f $(1)/CMakeCache.txt ] || \
     [ CMakePresets.json -nt $(1)/.configure-args ] || \
     [ "cmake $$args" != "$$(cat $(1)/.configure-args 2>/dev/null)" ]; then \
    rm -f $(1)/.configure-args; \
    echo "cmake --fresh $$args"; \
    eval "cmake --fresh $$args"; \
    echo "cmake $$args" >$(1)/.configure-args; \
  fi
# $(call need_tests,DIR): stops with one line when DIR has no tests, after looking once more
# for a GoogleTest installed since DIR was configured.
need_tests = @f=$(1)/quorbel-tests.txt; grep -qx ON $$f || \
  { cmake $(1) >/dev/null 2>&1; grep -qx ON $$f; } || \
  { echo "make $@ needs GoogleTest: apt-get install libgtest-dev" >&2; exit 1; }
# $(call suite,DIR,PRESET,FIRST): a test suite. Configures DIR, stops when it has no tests,
# builds DIR, runs FIRST (a recipe line, or nothing), then runs all of its tests, none of
# them on make's standard input.
define suite
$(call configure,$(1),$(2))
$(call need_tests,$(1))
cmake --build $(1) --parallel $(JOBS)
$(3)
ctest --test-dir $(1) --output-on-failure --parallel $(JOBS) </dev/null
endef

# Every build tree the Makefile makes: a block that adds one names it FOO_BUILD and adds it here.
BUILD_TREES = $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) $(BENCH_BUILD)

build:
	$(call configure,$(BUILD),default)
	cmake --build $(BUILD) --parallel $(JOBS)

# Builds only the program; what cmake and ninja say goes to standard error.
run:
	$(call configure,$(BUILD),default) >&2
	@cmake --build $(BUILD) --parallel $(JOBS) --target quorbel >&2
	@$(BUILD)/app/quorbel

test:
	$(call suite,$(BUILD),default)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(call suite,$(SANITIZE_BUILD),sanitize)

# Installs into PREFIX: the program in bin/, its page in share/man/man6; no root needed for a
# prefix of your own.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf --one-file-system $(BUILD_TREES) web/node_modules

# Each target on one line: what it does and the Debian packages it needs.
help:
	@echo 'make TARGET: what it does, and the Debian packages it needs (+ adds to those of run):'
	@printf '  %-17s%-33s%s\n' run 'build the quiz and start it' 'cmake ninja-build g++ make'
	@printf '  %-17s%-33s%s\n' 'all, build' 'build the quiz (and the tests)' 'as run'
	@printf '  %-17s%-33s%s\n' test 'build and run the test suite' '+ libgtest-dev'
	@printf '  %-17s%-33s%s\n' install 'install in PREFIX ($(PREFIX))' 'as run (man-db to read the page)'
	@printf '  %-17s%-33s%s\n' package 'build and check the .deb' '+ dpkg-dev file man-db lintian devscripts'
	@printf '  %-17s%-33s%s\n' windows 'cross-build quorbel.exe' '+ g++-mingw-w64-x86-64'
	@printf '  %-17s%-33s%s\n' windows-package 'quorbel.exe in a zip and an .msi' '+ g++-mingw-w64-x86-64 wine wine64 zip unzip wixl msitools'
	@printf '  %-17s%-33s%s\n' test-windows 'the tests under wine' '+ libgtest-dev g++-mingw-w64-x86-64 wine wine64 file'
	@printf '  %-17s%-33s%s\n' web 'the module, node host and page' '+ clang-19 lld-19 wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32 binaryen nodejs npm (Debian 12: the same of 14, then npm install -g node@20)'
	@printf '  %-17s%-33s%s\n' test-web 'the module and page tests' '+ libgtest-dev chromium firefox-esr webkit2gtk-driver xvfb, as web'
	@printf '  %-17s%-33s%s\n' serve 'serve the page on 127.0.0.1' 'as web'
	@printf '  %-17s%-33s%s\n' web-package 'the page in a zip and one file' '+ zip unzip, as test-web'
	@printf '  %-17s%-33s%s\n' release 'every release file, SHA256SUMS' 'as package, windows-package, web-package'
	@printf '  %-17s%-33s%s\n' test-arm64 'the tests for arm64 in qemu' '+ libgtest-dev g++-aarch64-linux-gnu qemu-user'
	@printf '  %-17s%-33s%s\n' test-armhf 'the tests for armhf in qemu' '+ libgtest-dev g++-arm-linux-gnueabihf qemu-user'
	@printf '  %-17s%-33s%s\n' bench 'the benchmarks' '+ libbenchmark-dev python3, as test-web'
	@printf '  %-17s%-33s%s\n' fuzz 'each fuzzer for FUZZ_SECONDS' '+ clang libclang-rt-19-dev (Debian 12: libclang-rt-14-dev)'
	@printf '  %-17s%-33s%s\n' test-sanitize 'the tests under ASan and UBSan' '+ libgtest-dev'
	@printf '  %-17s%-33s%s\n' lint 'check format and warnings' '+ clang clang-format clang-tidy, node 20 with npm'
	@printf '  %-17s%-33s%s\n' test-trixie 'test lint web test-web on trixie' '+ mmdebstrap, as root'
	@printf '  %-17s%-33s%s\n' clean 'remove what the build made' 'nothing'
	@echo 'Options: WERROR=1 (warnings are errors), CMAKE_FLAGS=..., JOBS=N, BUILD=DIR, PORT=N (serve).'

# Each fuzz target for FUZZ_SECONDS, from the committed corpus; a crash fails.
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
FUZZ_TARGETS = line_reader quiz

# libFuzzer is in the run-time package of clang's own version: libclang-rt-14-dev on
# Debian 12, libclang-rt-19-dev on Debian 13.
need_libfuzzer = @printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' | \
  clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null || \
  { echo "make $@ needs the Debian packages: libclang-rt-$$(clang++ -dumpversion | cut -d. -f1)-dev"; \
    exit 1; }

.PHONY: fuzz
fuzz:
	$(call check-tools,clang++:clang)
	$(need_libfuzzer)
	$(call configure,$(FUZZ_BUILD),fuzz)
	cmake --build $(FUZZ_BUILD) --parallel $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzzer)
	set -e; for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/found/$$target; \
	  $(FUZZ_BUILD)/fuzz/$${target}_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -print_final_stats=1 $(FUZZ_BUILD)/found/$$target fuzz/corpus/$$target; \
	done

# Windows x86-64: a static quorbel.exe from mingw-w64, and its tests under wine.
WINDOWS_BUILD ?= build-windows
MINGW = x86_64-w64-mingw32-g++-win32:g++-mingw-w64-x86-64
export WINEDEBUG ?= -all
# Wine keeps its Windows, some 700 MB, in a tree of its own here, not in ~/.wine, and
# makes no menu entries in the home folder, nor asks for Mono or Gecko. The first start in
# a new prefix sets it up and talks about it, so each target starts wine once first and
# waits for all of wine to end.
WINE_BUILD ?= build-wine
export WINEPREFIX ?= $(if $(filter /%,$(WINE_BUILD)),$(WINE_BUILD),$(CURDIR)/$(WINE_BUILD))
export WINEDLLOVERRIDES ?= mscoree,mshtml=;winemenubuilder.exe=d
start_wine = @mkdir -p "$$WINEPREFIX" && { wine cmd /c exit >/dev/null 2>&1 || true; } && \
  wineserver -w
# Debian's wineserver ends the moment no program runs in it, and a program that starts right
# then loses its connection at once, silently: a test in one run of the suite in ten failed so.
# Tests run in parallel against one server that lingers 3 s, its services started quietly
# first, so that none of them holds a test's output open.
keep_wine = $(start_wine) && wineserver -p3 </dev/null >/dev/null 2>&1 && \
  wine cmd /c exit </dev/null >/dev/null 2>&1
BUILD_TREES += $(WINE_BUILD)

.PHONY: windows test-windows
windows:
	$(call check-tools,$(MINGW))
	$(call configure,$(WINDOWS_BUILD),windows)
	cmake --build $(WINDOWS_BUILD) --parallel $(JOBS) --target quorbel

# $(call windows_version,DIR): project()'s version, as the configured tree DIR has it.
windows_version = $$(cat $(1)/quorbel-version.txt)

test-windows: build
	$(call check-tools,$(MINGW) wine:wine file:file)
	$(call need_tests,$(BUILD))
	$(call suite,$(WINDOWS_BUILD),windows,$(keep_wine))
	tests/windows_test.sh $(WINDOWS_BUILD)/app/quorbel.exe $(BUILD)/tests/e2e_test
	tests/windows_imports_test.sh $(WINDOWS_BUILD)/app/quorbel.exe
	tests/windows_resources_test.sh $(WINDOWS_BUILD)/app/quorbel.exe \
	  $(call windows_version,$(WINDOWS_BUILD)) app/quorbel.ico

# The channel's speed over the fake, then the program against its floor, and the
# node host of the WebAssembly build against the program.
BENCH_BUILD ?= build-bench

.PHONY: bench bench-tools
bench: bench-tools web
	$(call configure,$(BENCH_BUILD),bench)
	cmake --build $(BENCH_BUILD) --parallel $(JOBS) --target quorbel channel_bench floor
	$(BENCH_BUILD)/bench/channel_bench
	python3 bench/compare.py $(BENCH_BUILD)/app/quorbel $(BENCH_BUILD)/bench/floor --scaling \
	  --web $(WEB_BUILD)/quorbel

# Google Benchmark is a library: its header says it is installed.
bench-tools:
	@missing=$$( { command -v python3 >/dev/null || echo python3; \
	  echo '#include <benchmark/benchmark.h>' | $(CXX) -x c++ -fsyntax-only - 2>/dev/null || \
	  echo libbenchmark-dev; } | sort | xargs); \
	[ -z "$$missing" ] || { echo "make bench needs the Debian packages: $$missing"; exit 1; }

# make package: the Debian package, optimised and hardened with dpkg-buildflags' flags
# in its own tree, the same bytes from any folder; checked installed, and by lintian.
PACKAGE_BUILD ?= build-package
# Each tool it needs, with the Debian package that has it.
PACKAGE_TOOLS = dpkg-deb:dpkg dpkg-buildflags:dpkg-dev dpkg-shlibdeps:dpkg-dev \
  file:file man:man-db lintian:lintian hardening-check:devscripts
# Every timestamp in a release: the last commit's, or without git (a tree from git archive)
# the date on the changelog's first trailer line, " -- NAME <MAIL>  DATE"; CPack stages
# under umask 022, so every folder is 0755 whatever the caller's umask.
ifndef SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH := $(or $(if $(wildcard .git),$(shell git log -1 --format=%ct 2>/dev/null)),\
  $(shell date -d "$$(sed -n '/^ -- .*>  /{s///p;q;}' doc/changelog)" +%s 2>/dev/null))
endif
# Stops a release target that has no date to give it.
need_date = @[ -n '$(SOURCE_DATE_EPOCH)' ] || \
  { echo "make $@ needs a date: a git clone, or a trailer line in doc/changelog"; exit 1; }

# Stops, naming in one line the Debian packages missing from $(1), a list of tool:package,
# for the target $(2), by default this one.
define check-tools
@missing=$$(for tool in $(1); do \
  command -v $${tool%%:*} >/dev/null || echo $${tool#*:}; done | sort -u | xargs); \
[ -z "$$missing" ] || { echo "make $(or $(2),$@) needs the Debian packages: $$missing"; exit 1; }
endef

# Debian's hardening flags, asked for only when a package is built, and only once the tools
# are there: make expands a whole recipe before it runs the check on its first line.
package_flag = $(shell command -v dpkg-buildflags >/dev/null && \
  DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1))
PACKAGE_CMAKE_FLAGS = "-DCMAKE_CXX_FLAGS=$(call package_flag,CPPFLAGS) $(call package_flag,CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(call package_flag,LDFLAGS)"
BUILD_TREES += $(PACKAGE_BUILD)
LINTIAN = lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
  $(PACKAGE_BUILD)/quorbel_*.deb

# What the checks say is shown only when one fails; lintian's words are kept in lintian.log.
package:
	$(call check-tools,$(PACKAGE_TOOLS))
	$(need_date)
	$(call configure,$(PACKAGE_BUILD),package,$(PACKAGE_CMAKE_FLAGS))
	cmake --build $(PACKAGE_BUILD) --parallel $(JOBS) --target quorbel docs
	rm -f $(PACKAGE_BUILD)/quorbel_*.deb
	cd $(PACKAGE_BUILD) && umask 022 && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cpack -G DEB
	tests/package_test.sh $(PACKAGE_BUILD) || { rm -f $(PACKAGE_BUILD)/quorbel_*.deb; exit 1; }
	@echo '$(LINTIAN) >$(PACKAGE_BUILD)/lintian.log'
	@$(LINTIAN) >$(PACKAGE_BUILD)/lintian.log 2>&1 || \
	  { cat $(PACKAGE_BUILD)/lintian.log; rm -f $(PACKAGE_BUILD)/quorbel_*.deb; exit 1; }

# make windows-package: quorbel-VERSION-windows-x86_64.zip, one folder quorbel-VERSION-windows/
# with the stripped program, README.txt and LICENSE.txt in CR LF, and the installer of the same
# files, quorbel-VERSION-windows-x86_64.msi, each the same bytes from any folder, as CPack stages
# them (CMakeLists.txt) and cmake/windows_zip.cmake packs them; then the zip's program takes a
# scripted quiz under wine, and the installer is installed, run and removed under wine.
WINDOWS_PACKAGE_BUILD ?= build-windows-package
WINDOWS_PACKAGE_TOOLS = $(MINGW) zip:zip unzip:unzip wine:wine wixl:wixl msiinfo:msitools
WINDOWS_RELEASE = $(WINDOWS_PACKAGE_BUILD)/quorbel-*-windows-x86_64

BUILD_TREES += $(WINDOWS_PACKAGE_BUILD)

.PHONY: windows-package
windows-package:
	$(call check-tools,$(WINDOWS_PACKAGE_TOOLS))
	$(need_date)
	$(call configure,$(BUILD),default)
	cmake --build $(BUILD) --parallel $(JOBS) --target quorbel
	$(call configure,$(WINDOWS_PACKAGE_BUILD),windows-package)
	cmake --build $(WINDOWS_PACKAGE_BUILD) --parallel $(JOBS) --target quorbel
	$(start_wine)
	rm -f $(WINDOWS_RELEASE).zip $(WINDOWS_RELEASE).msi
	cd $(WINDOWS_PACKAGE_BUILD) && umask 022 && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cpack -G External
	tests/windows_package_test.sh $(WINDOWS_RELEASE).zip $(WINDOWS_RELEASE).msi $(BUILD)/app/quorbel || \
	  { rm -f $(WINDOWS_RELEASE).zip $(WINDOWS_RELEASE).msi; exit 1; }

# 64- and 32-bit ARM Linux: the program and the whole suite from Debian's cross
# compilers, run under qemu-user.
ARM64_BUILD ?= build-arm64
ARMHF_BUILD ?= build-armhf
BUILD_TREES += $(ARM64_BUILD) $(ARMHF_BUILD)

.PHONY: test-arm64 test-armhf
test-arm64:
	$(call check-tools,aarch64-linux-gnu-g++:g++-aarch64-linux-gnu qemu-aarch64:qemu-user)
	$(call suite,$(ARM64_BUILD),arm64)

test-armhf:
	$(call check-tools,arm-linux-gnueabihf-g++:g++-arm-linux-gnueabihf qemu-arm:qemu-user)
	$(call suite,$(ARMHF_BUILD),armhf)

# make test-trixie: in a fresh Debian 13 root that mmdebstrap makes in TRIXIE_BUILD from this
# machine's package sources, the documented Debian 13 lines, make test, lint, web and test-web.
TRIXIE_BUILD ?= build-trixie
BUILD_TREES += $(TRIXIE_BUILD)

.PHONY: test-trixie
test-trixie:
	$(call check-tools,mmdebstrap:mmdebstrap unshare:util-linux)
	tests/trixie_test.sh $(TRIXIE_BUILD)/root $(if $(WERROR),WERROR=$(WERROR))

# make lint: every C and C++ source formatted as .clang-format says, then the checks
# of .clang-tidy over the compile commands of a clang build (configured, not built).
LINT_BUILD ?= build-lint
BUILD_TREES += $(LINT_BUILD)
LINT_SOURCES = $(shell find app bench console fuzz quiz testing tests -name '*.c' -o -name '*.cpp' -o -name '*.h')

.PHONY: lint lint-tools
# Before ESLint's part, which installs the page's modules first.
lint: lint-tools
lint-tools:
	$(call check-tools,clang-format:clang-format clang-tidy:clang-tidy run-clang-tidy:clang-tidy \
	  clang++:clang,lint)

lint:
	clang-format --dry-run -Werror $(LINT_SOURCES)
	$(call configure,$(LINT_BUILD),lint) >/dev/null
	run-clang-tidy -p $(LINT_BUILD) -quiet -j $(JOBS) \
	  -header-filter='$(CURDIR)/(app|bench|console|fuzz|quiz|testing|tests)/' >$(LINT_BUILD)/tidy.log 2>&1 || \
	  { grep -v '^clang-tidy' $(LINT_BUILD)/tidy.log; exit 1; }

# make web: the module, its node host and the page. build-web/quorbel.wasm, a WASI command
# for both hosts, from clang for wasm32-wasi; build-web/quorbel, which runs it under node
# with this process's standard streams; and $(WEB_SITE), a folder of static files for any web
# server: web/site/ whole but its tests, and the module.
WEB_BUILD ?= build-web
BUILD_TREES += $(WEB_BUILD)
WEB_SITE = $(WEB_BUILD)/site
# The zip's name, with project()'s version, as the configured web tree writes it;
# read when web-package runs, after make web.
WEB_ZIP = $(WEB_BUILD)/$(file <$(WEB_BUILD)/web-zip-name).zip
WEB_NPM = web/node_modules/.package-lock.json
PORT ?= 8000
# npm's cache, and the home of whatever the page's tests start, are kept in the web tree,
# which make clean removes, not in the home folder; each browser has a home of its own.
WEB_ABS = $(if $(filter /%,$(WEB_BUILD)),$(WEB_BUILD),$(CURDIR)/$(WEB_BUILD))
WEB_HOME = HOME="$(WEB_ABS)/home" XDG_CONFIG_HOME="$(WEB_ABS)/home/.config" \
  XDG_CACHE_HOME="$(WEB_ABS)/home/.cache" XDG_DATA_HOME="$(WEB_ABS)/home/.local/share"
# $(call need_node,TARGET): stops in one line when node 20 or later, or npm, is missing.
need_node = @v=$$(node --version 2>/dev/null); v=$${v\#v}; command -v npm >/dev/null && \
  [ "$${v%%.*}" -ge 20 ] 2>/dev/null || { echo "make $(1) needs node 20 or later with npm \
  ($${v:+node $$v, }see doc/building.md): apt-get install nodejs npm, and on Debian 12 then npm install -g node@20"; \
  exit 1; }

.PHONY: web test-web serve web-package lint-web bench-web
web: $(WEB_NPM)
	$(call need_node,$@)
	$(call configure,$(WEB_BUILD),web)
	cmake --build $(WEB_BUILD) --parallel $(JOBS) --target web
	$(web_site)

$(WEB_NPM): web/package.json web/package-lock.json
	$(call need_node,$(firstword $(MAKECMDGOALS) web))
	cd web && npm_config_cache="$(WEB_ABS)/npm" npm ci --no-audit --no-fund

# The last step of make web: the site's files but its tests, the module, and the single file.
define web_site
rm -rf $(WEB_SITE) && mkdir -p $(WEB_SITE)
cp -R web/site/. $(WEB_SITE)/ && find $(WEB_SITE) -name '*.test.js' -delete
cp $(WEB_BUILD)/quorbel.wasm $(WEB_SITE)/
cp LICENSE $(WEB_SITE)/LICENSE.txt
node web/tools/single-file.js $(WEB_SITE) $(WEB_SITE)/quorbel.html
node web/tools/offline-files.js $(WEB_SITE) "$$(cat $(WEB_BUILD)/quorbel-version.txt)"
endef

# make test-web's browsers, looked for before anything is built; CHROMIUM, FIREFOX,
# WEBKIT_WEBDRIVER and XVFB name programs of one's own, as they do for the tests.
WEB_ENGINE_TOOLS = $${CHROMIUM:-chromium}:chromium $${FIREFOX:-firefox-esr}:firefox-esr \
  $${WEBKIT_WEBDRIVER:-WebKitWebDriver}:webkit2gtk-driver $${XVFB:-Xvfb}:xvfb
.PHONY: test-web-engines
test-web-engines:
	$(call check-tools,$(WEB_ENGINE_TOOLS),test-web)

# The module under a host of the test's own and the shim's calls, the end-to-end tests
# against build-web/quorbel and the native build they compare it with, then the line
# discipline, the shim with the module, the report's addresses and the single file's build,
# the site and the single file in headless Chromium (CHROMIUM, else chromium on the PATH,
# else /usr/bin/chromium) against the native program (the page, and every way of typing
# into it), and last in all three engines,
# Chromium, Firefox ESR and WebKitGTK's MiniBrowser, each browser's state in a private folder
# in the system's temp folder, the single file from a file among them.
test-web: test-web-engines build web
	$(call need_node,$@)
	$(call need_tests,$(BUILD))
	QUORBEL_WEB_BUILD=$(WEB_BUILD) node --test web/site/module.test.js web/site/wasi-calls.test.js
	tests/web_test.sh $(WEB_BUILD)/quorbel $(BUILD)/tests/e2e_test $(BUILD)/tests/terminal_test
	QUORBEL_WEB_BUILD=$(WEB_BUILD) node --test web/site/line-discipline.test.js web/site/wasi.test.js \
	  web/site/return-addresses.test.js web/tools/single-file.test.js
	QUORBEL_WEB_BUILD=$(WEB_BUILD) QUORBEL_NATIVE=$(BUILD)/app/quorbel node --test web/host/node-host.test.js
	QUORBEL_SITE=$(WEB_SITE) QUORBEL_NATIVE=$(BUILD)/app/quorbel QUORBEL_SHOTS=$(WEB_BUILD)/test-web \
	  $(WEB_HOME) node --test web/site/index.test.js web/site/page.test.js web/site/handout.test.js \
	  web/site/input.test.js
	QUORBEL_SITE=$(WEB_SITE) QUORBEL_NATIVE=$(BUILD)/app/quorbel QUORBEL_SHOTS=$(WEB_BUILD)/test-web \
	  QUORBEL_WEB_BUILD=$(WEB_BUILD) $(WEB_HOME) node --test \
	  web/site/engines.test.js web/site/handout-engines.test.js web/tools/engines.test.js

serve: web
	$(call need_node,$@)
	node web/tools/server.js $(WEB_SITE) $(PORT)

# make web-package: the zip, one folder quorbel-VERSION-web/ with the site, quorbel.html and
# README.txt, and the single file alone as quorbel-VERSION.html, the same bytes from any
# folder; the zip's layout is checked, and its unzipped copy takes a whole quiz in the browser.
WEB_STAGE = $(WEB_BUILD)/zip
WEB_ZIP_TOP = $(basename $(notdir $(WEB_ZIP)))
WEB_HTML = $(WEB_BUILD)/$(WEB_ZIP_TOP:%-web=%).html
# After a failed check: no release file is left.
drop_web_release = || { rm -f $(WEB_ZIP) $(WEB_HTML); exit 1; }
web-package: web
	$(call check-tools,zip:zip unzip:unzip)
	$(need_date)
	$(call configure,$(BUILD),default)
	cmake --build $(BUILD) --parallel $(JOBS) --target quorbel
	rm -rf $(WEB_STAGE) $(WEB_ZIP) $(WEB_HTML) $(WEB_BUILD)/unzipped
	mkdir -p $(WEB_STAGE) && cp -R $(WEB_SITE) $(WEB_STAGE)/$(WEB_ZIP_TOP)
	cp doc/web-readme.txt $(WEB_STAGE)/$(WEB_ZIP_TOP)/README.txt
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cmake -DSTAGE=$(WEB_STAGE) -DZIP=$(WEB_ZIP) \
	  -P cmake/dated_zip.cmake
	cp $(WEB_SITE)/quorbel.html $(WEB_HTML)
	tests/web_package_test.sh $(WEB_ZIP) $(WEB_HTML) $(drop_web_release)
	unzip -q $(WEB_ZIP) -d $(WEB_BUILD)/unzipped $(drop_web_release)
	QUORBEL_SITE=$(WEB_BUILD)/unzipped/$(WEB_ZIP_TOP) QUORBEL_NATIVE=$(BUILD)/app/quorbel \
	  QUORBEL_SHOTS=$(WEB_BUILD)/test-web $(WEB_HOME) node --test --test-name-pattern='whole run' \
	  web/site/page.test.js web/site/handout.test.js $(drop_web_release)

# ESLint over web/ (the site, the node host, the tools, the tests), as part of make lint.
lint: lint-web
lint-web: $(WEB_NPM)
	$(call need_node,lint)
	cd web && npm_config_cache="$(WEB_ABS)/npm" npx --no-install eslint --max-warnings 0 .

# The page's weight, its time from load to the first question in Chromium, Firefox ESR and
# WebKitGTK, and in Chromium its costs on a slow connection, for long pastes and over many
# runs, as part of make bench.
bench: bench-web
bench-web: web
	$(call need_node,bench)
	$(WEB_HOME) node web/tools/bench.js $(WEB_SITE) 10

# make release: every release file, each built and checked by its own target, in one folder
# $(RELEASE_BUILD)/quorbel-VERSION/ with its SHA256SUMS: the .deb, the Windows zip and .msi,
# the web zip, quorbel-VERSION.html and the teachers' question sheets, which go in no package. The folder
# is checked: exactly these files, sums that verify, and no sheet among what students get;
# a folder that fails is removed.
RELEASE_BUILD ?= build-release
BUILD_TREES += $(RELEASE_BUILD)
RELEASE_TARGETS = package windows-package web-package

.PHONY: release release-folder
release:
	@set -e; for target in $(RELEASE_TARGETS) release-folder; do \
	  echo "make $$target"; $(MAKE) --no-print-directory $$target; done

# The folder alone, from release files already built.
release-folder:
	$(call configure,$(BUILD),default)
	cmake --build $(BUILD) --parallel $(JOBS) --target question_sheets
	@set -e; version=$$(cat $(BUILD)/quorbel-version.txt); \
	folder=$(RELEASE_BUILD)/quorbel-$$version; \
	echo "$$folder/"; rm -rf $$folder; mkdir -p $$folder; \
	{ cp $(PACKAGE_BUILD)/quorbel_$${version}_*.deb \
	    $(WINDOWS_PACKAGE_BUILD)/quorbel-$$version-windows-x86_64.zip \
	    $(WINDOWS_PACKAGE_BUILD)/quorbel-$$version-windows-x86_64.msi \
	    $(WEB_BUILD)/quorbel-$$version-web.zip $(WEB_BUILD)/quorbel-$$version.html \
	    $(BUILD)/quorbel-$$version-questions.txt $(BUILD)/quorbel-$$version-questions.html \
	    $$folder/ && \
	  (cd $$folder && LC_ALL=C sha256sum -- * >SHA256SUMS) && \
	  tests/release_test.sh $$folder $$version; } || \
	{ rm -rf $$folder; exit 1; }
