#!/usr/bin/env bash
# On a fresh clone of this repository's HEAD, as a newcomer would: make run plays a whole quiz
# without GoogleTest and make test then names the package; a failed configure heals on the next
# plain make run; WERROR=1 reaches the compiler after a plain build; make clean leaves no build
# tree; make package, lint, bench, test-arm64 and test-armhf without their tools name them and
# say nothing else. Then from a git archive export in a folder with a blank in its path, without
# git or dpkg-parsechangelog: make package, make windows-package and make web-package work,
# quietly, dated from the changelog, touching nothing in $HOME (not wine, npm nor the browser),
# and make clean leaves the export as it came.
# Usage: fresh_clone_test.sh [MAKE ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
exec </dev/null
unset MAKEFLAGS MFLAGS MAKELEVEL BUILD CMAKE_FLAGS WERROR

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$top" "$work/quorbel"
git -C "$work/quorbel" checkout -q --detach "$(git -C "$top" rev-parse HEAD)"
cd "$work/quorbel"

# The answers every release test plays, one a line: right at the second, first and third
# attempts, then past the third, then right at once; the empty line is the wait for Enter.
cp tests/answers.txt "$work/answers"
printf 'your score: \r\n24 out of 30 : %%80\r\n' >"$work/score"
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON

# Plays the quiz through make run with make's arguments "$@": exit status 0, the score lines
# at the end, and on standard output the program's own transcript and nothing else.
play() {
  make -s run "$@" <"$work/answers" >"$work/out" 2>"$work/log" ||
    { cat "$work/log" >&2; fail "make run $*"; }
  build/app/quorbel <"$work/answers" >"$work/direct"
  cmp "$work/out" "$work/direct" || fail "make run $* wrote more than the quiz"
  tail -c "$(wc -c <"$work/score")" "$work/out" | cmp - "$work/score" ||
    fail "make run $*: not the expected score"
}

# Expects make "$@" to fail at configure time.
configure_fails() {
  if make -s "$@" >"$work/log" 2>&1; then fail "make $* configured"; fi
  grep -q 'CMake Error' "$work/log" || { cat "$work/log" >&2; fail "make $*: no CMake error"; }
}

# A package missing at the first configure leaves a cache and no build.ninja behind.
configure_fails run CMAKE_FLAGS="$no_gtest -DQUORBEL_BENCH=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
[ -f build/CMakeCache.txt ] && [ ! -f build/build.ninja ] || fail "not the state of a failed configure"

# Without GoogleTest: the quiz plays; make test stops at once with one line.
play CMAKE_FLAGS="$no_gtest"
status=0
make -s test CMAKE_FLAGS="$no_gtest" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || fail "make test passed without GoogleTest"
[ ! -s "$work/out" ] || fail "make test without GoogleTest wrote: $(cat "$work/out")"
[ "$(grep -v '^make: \*\*\*' "$work/err")" = \
  "make test needs GoogleTest: apt-get install libgtest-dev" ] ||
  fail "make test without GoogleTest said: $(cat "$work/err")"

# A configure that fails in a built tree, with a compiler that is not there, then plain.
configure_fails run CMAKE_FLAGS=-DCMAKE_CXX_COMPILER=/nonexistent/c++
play

# WERROR=1 after a plain build: every compile of the program has -Werror, and is done.
play WERROR=1
ninja -C build -t commands quorbel | grep -e ' -c ' >"$work/compiles"
[ -s "$work/compiles" ] || fail "no compile commands"
! grep -v -e ' -Werror ' "$work/compiles" || fail "compiled without -Werror"
ninja -C build -n quorbel | grep -q 'no work to do' || fail "WERROR=1 left work undone"

# Every tree the Makefile names (a variable BUILD or *_BUILD) holds a file; make clean removes
# them all, leaving nothing that git does not know.
trees=$(make -s --eval 'trees: ; @echo $(foreach v,$(.VARIABLES),$(if $(and $(filter BUILD %_BUILD,$(v)),$(filter file,$(origin $(v)))),$($(v))))' trees)
for tree in $trees; do
  mkdir -p "$tree"
  touch "$tree/CMakeCache.txt"
done
make -s clean
left=$(git status --porcelain --ignored)
[ -z "$left" ] || fail "make clean left: $left"

# Each target without some of its tools: one line naming their packages, and nothing before
# it. Each case: the target, the programs taken off the PATH, and that line.
while IFS='|' read -r target tools expected; do
  status=0
  # shellcheck disable=SC2086 # one program a word
  PATH=$(path_without "$work/without-$target" $tools) make -s "$target" >"$work/out" 2>&1 ||
    status=$?
  [ "$status" -ne 0 ] || { fail_later "make $target passed without $tools"; continue; }
  [ "$(grep -v '^make: \*\*\*' "$work/out")" = "$expected" ] ||
    fail_later "make $target without $tools said: $(cat "$work/out")"
done <<'EOF'
package|dpkg-buildflags lintian|make package needs the Debian packages: dpkg-dev lintian
lint|clang-format clang-tidy run-clang-tidy|make lint needs the Debian packages: clang-format clang-tidy
test-arm64|aarch64-linux-gnu-g++|make test-arm64 needs the Debian packages: g++-aarch64-linux-gnu
test-armhf|arm-linux-gnueabihf-g++ qemu-arm|make test-armhf needs the Debian packages: g++-arm-linux-gnueabihf qemu-user
bench|python3|make bench needs the Debian packages: python3
EOF
# Google Benchmark is a library, not a program: as root, its header is hidden in a mount
# namespace of the test's own.
if [ "$(id -u)" = 0 ] && [ -d /usr/include/benchmark ]; then
  status=0
  unshare --mount sh -c 'mount -t tmpfs none /usr/include/benchmark && exec make -s bench' \
    >"$work/out" 2>&1 || status=$?
  [ "$(grep -v '^make: \*\*\*' "$work/out")" = \
    "make bench needs the Debian packages: libbenchmark-dev" ] && [ "$status" -ne 0 ] ||
    fail_later "make bench without libbenchmark-dev said: $(cat "$work/out")"
fi
# None of them configured or built a tree.
left=$(git status --porcelain --ignored)
[ -z "$left" ] || fail_later "the targets without their tools left: $left"

# A release tree, unpacked from git archive where no git is, built as root with a HOME of its own.
unpacked="$work/an export/quorbel"
mkdir -p "$unpacked" "$work/home" "$work/pristine"
git archive HEAD | tar -x -C "$unpacked"
git archive HEAD | tar -x -C "$work/pristine"
changelog_date=$(sed -n '/^ -- .*>  /{s///p;q;}' doc/changelog)
cd "$unpacked"
release() {
  HOME=$work/home PATH=$(path_without "$work/no-git" git dpkg-parsechangelog) make "$@" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "make $* from an export"; }
  # What the checks say when they pass, and what lintian says to root, stays in their logs.
  ! grep -e 'root privileges' -e 'Fortify' -e 'protection' -e 'Control flow' "$work/log" ||
    fail "make $* from an export was not quiet"
}
release package windows-package web-package "$@"
# Each is dated from the changelog: the zip's entries to the minute, as zip keeps the date.
# Each listing is read whole first: grep -q may stop early, and pipefail would
# then take the lister's broken pipe for a failure.
TZ=UTC unzip -Z -T build-windows-package/quorbel-*-windows-x86_64.zip >"$work/listing"
grep -q " $(TZ=UTC date -d "$changelog_date" +%Y%m%d.%H%M)[0-9][0-9] quorbel-.*/quorbel.exe\$" \
  "$work/listing" ||
  fail "the zip is not dated $changelog_date: $(unzip -Z -T build-windows-package/*.zip)"
TZ=UTC dpkg-deb -c build-package/quorbel_*.deb >"$work/listing"
grep -q " $(TZ=UTC date -d "$changelog_date" '+%Y-%m-%d %H:%M') ./usr/games/quorbel\$" \
  "$work/listing" ||
  fail "the package is not dated $changelog_date: $(dpkg-deb -c build-package/quorbel_*.deb)"
[ -z "$(ls -A "$work/home")" ] || fail "the release targets wrote in HOME: $(ls -A "$work/home")"
make -s clean
diff -r "$work/pristine" "$unpacked" || fail "make clean did not leave the export as it came"
finish "trees $trees; package, windows-package and web-package from an export"
