#!/usr/bin/env bash
# Runs the end-to-end and terminal tests against the node host of the WebAssembly
# module, which the end-to-end tests also compare with the native build byte for byte.
# Usage: web_test.sh QUORBEL_NODE_HOST E2E_TEST TERMINAL_TEST
set -euo pipefail
export QUORBEL_PROGRAM QUORBEL_PROGRAM_HOST=node
QUORBEL_PROGRAM=$(realpath "$1")
e2e_test=$2
terminal_test=$3

# Not here: the closed-stream cases, as node reopens a closed standard stream as
# /dev/null (those within a test are left out by it, under QUORBEL_PROGRAM_HOST);
# the retry and empty-write tests, which run a native build made to fail its
# calls; and the hang-up test, as node sets SIGHUP back to its default at start,
# so nohup cannot keep it running when its terminal hangs up.
"$e2e_test" --gtest_filter='-Program.ClosedOutputAndErrorStillExitWith101:Program.InterruptedAndWouldBlockCallsAreRetriedWithoutATrace:Program.WriteCallThatTakesNothingStopsAtOnceWith101'
"$terminal_test" --gtest_filter='-Terminal.HangUpIsTheEndOfInputForGood'
