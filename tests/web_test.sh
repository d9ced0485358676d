#!/usr/bin/env bash
# Runs the end-to-end and terminal tests against the node host of the WebAssembly
# module, which the end-to-end tests also compare with the native build byte for byte.
# Usage: web_test.sh QUORBEL_NODE_HOST E2E_TEST TERMINAL_TEST
set -euo pipefail
export QUORBEL_PROGRAM QUORBEL_PROGRAM_HOST=node
QUORBEL_PROGRAM=$(realpath "$1")
e2e_test=$2
terminal_test=$3

# Not here: the retry and empty-write tests, which run a native build made to fail
# its calls.
"$e2e_test" --gtest_filter='-Program.InterruptedAndWouldBlockCallsAreRetriedWithoutATrace:Program.WriteCallThatTakesNothingStopsAtOnceWith101'
"$terminal_test"
