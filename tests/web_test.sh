#!/usr/bin/env bash
# Runs the end-to-end tests against the node host of the WebAssembly module, and
# compares it with the native build byte for byte.
# Usage: web_test.sh QUORBEL_NODE_HOST E2E_TEST
set -euo pipefail
host=$(realpath "$1")
e2e_test=$2

# Not here: the closed-stream cases, as node reopens a closed standard stream as
# /dev/null (the cases within a test are left out by it, under QUORBEL_PROGRAM_HOST);
# and the retry test, which runs a native build made to fail its calls.
QUORBEL_PROGRAM=$host QUORBEL_PROGRAM_HOST=node "$e2e_test" \
  --gtest_filter='-Program.ClosedOutputAndErrorStillExitWith101:Program.InterruptedAndWouldBlockCallsAreRetriedWithoutATrace'
