#!/usr/bin/env bash
# On a fresh clone of this repository's HEAD, as a newcomer would: make run plays a whole quiz
# without GoogleTest and make test then names the package; a failed configure heals on the next
# plain make run; WERROR=1 reaches the compiler after a plain build; make clean leaves no build
# tree. Builds only the program. Usage: fresh_clone_test.sh
set -euo pipefail
exec </dev/null
unset MAKEFLAGS MFLAGS MAKELEVEL BUILD CMAKE_FLAGS WERROR

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$top" "$work/quorbel"
git -C "$work/quorbel" checkout -q --detach "$(git -C "$top" rev-parse HEAD)"
cd "$work/quorbel"

fail() {
  echo "fresh clone test failed: $*" >&2
  exit 1
}

# One answer a line: right at the second, first and third attempts, then past the third, then
# right at once; the empty line is the wait for Enter.
printf 'B\nA\nD\na\n A\nA\nx\ny\nz\nC\nC\nA\nD\nB\nD\nB\n\n' >"$work/answers"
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
echo "fresh clone test passed: trees $trees"
