#!/usr/bin/env bash
# Runs the end-to-end and terminal tests against the node host of the WebAssembly
# module, which the end-to-end tests also compare with the native build byte for byte.
# Usage: web_test.sh QUORBEL_NODE_HOST E2E_TEST TERMINAL_TEST
set -euo pipefail
source "$(dirname "$0")/lib.sh"
export QUORBEL_PROGRAM QUORBEL_PROGRAM_HOST=node
QUORBEL_PROGRAM=$(realpath "$1")
e2e_test=$2
terminal_test=$3

# Not here: the retry and empty-write tests, which run a native build made to fail
# its calls.
"$e2e_test" --gtest_filter='-Program.InterruptedAndWouldBlockCallsAreRetriedWithoutATrace:Program.WriteCallThatTakesNothingStopsAtOnceWith101' ||
  fail_later "the end-to-end tests failed"
"$terminal_test" || fail_later "the terminal tests failed"

# Beside the module, the host's own contract: node's settings change nothing, a full
# GC during the module's reads does not crash its report, it starts under an
# address-space limit, from a folder whose name has a blank, and says in one line why
# it cannot start. Each check but the plain run, whose output the others are compared
# with, reports its failure and lets the next one run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'B\nA\nC\n' >"$work/answers"
run() { "$@" <"$work/answers" >"$work/out" 2>"$work/err" && echo 0 >"$work/status" || echo $? >"$work/status"; }
run "$QUORBEL_PROGRAM"
mv "$work/out" "$work/expected"
[ "$(cat "$work/status")" = 0 ] && [ ! -s "$work/err" ] || fail "the plain run failed"
same() {
  cmp -s "$work/out" "$work/expected" && [ ! -s "$work/err" ] && [ "$(cat "$work/status")" = 0 ] ||
    fail_later "$1: $(head -c 300 "$work/err")"
}
for setting in NODE_OPTIONS=--jitless NODE_OPTIONS=--inspect=127.0.0.1:0 \
  NODE_OPTIONS=--frozen-intrinsics NODE_OPTIONS=--trace-warnings NODE_DEBUG=wasi,fs,module \
  NODE_V8_COVERAGE="$work/coverage" NODE_EXTRA_CA_CERTS="$work/none.pem" NODE_PENDING_DEPRECATION=1; do
  run env "$setting" "$QUORBEL_PROGRAM"
  same "$setting"
done
[ ! -e "$work/coverage" ] || fail_later "NODE_V8_COVERAGE made node write coverage"

# A full GC that compacts, finished while the module reads its endless answer, as a
# marking thread starved under load finishes it: the answer still stops with 203 and
# the report, not with a crash in taking the report's stack trace.
{
  echo '#!/usr/bin/env bash'
  printf 'exec env -i %q --disable-wasm-trap-handler --no-warnings --no-concurrent-marking' \
    "$(command -v node)"
  printf ' --compact-on-every-full-gc -- %q\n' "$(dirname "$QUORBEL_PROGRAM")/node-host.js"
} >"$work/gc-host"
chmod +x "$work/gc-host"
QUORBEL_PROGRAM="$work/gc-host" "$e2e_test" --gtest_brief=1 \
  --gtest_filter=Program.AnswerTooLongForMemoryStopsWith203 >"$work/gc-test" 2>&1 ||
  fail_later "the endless answer with a full GC during its reads: $(grep -a -m3 'Which is\|Actual' "$work/gc-test")"

# The limit: what the module's 128 MiB memory and node itself need without the trap
# handler, whose guard regions would take some 10 GiB.
run sh -c 'ulimit -v 1572864 && exec "$0"' "$QUORBEL_PROGRAM"
same "ulimit -v of 1.5 GiB"

host="$work/a folder/with blanks"
mkdir -p "$host"
cp -R "$(dirname "$QUORBEL_PROGRAM")"/{quorbel,node-host.js,lib,package.json,quorbel.wasm} "$host/"
run "$host/quorbel"
same "a host in a folder whose name has blanks"
head -c 100 "$(dirname "$QUORBEL_PROGRAM")/quorbel.wasm" >"$host/quorbel.wasm"
run "$host/quorbel"
[ "$(cat "$work/status")" = 70 ] && [ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" = 1 ] &&
  grep -q '^quorbel: cannot start quorbel.wasm: ' "$work/err" ||
  fail_later "a broken module: status $(cat "$work/status"), $(head -c 300 "$work/err")"
run env PATH=/nonexistent "$host/quorbel"
[ "$(cat "$work/status")" = 127 ] &&
  [ "$(cat "$work/err")" = "quorbel: node is not on the PATH: the node host needs node 20 or later" ] ||
  fail_later "no node: status $(cat "$work/status"), $(head -c 300 "$work/err")"
finish "the node host's own checks passed"
