#!/usr/bin/env bash
# Runs the end-to-end tests that wine can show against the Windows build.
# Usage: windows_test.sh QUORBEL_EXE E2E_TEST
set -euo pipefail
exe=$(realpath "$1")
e2e_test=$2
export WINEDEBUG=-all

# A PE32+ x86-64 console program that needs no DLL beyond Windows' own. file says
# "PE32+ executable (console) x86-64" on Debian 12 and, on Debian 13,
# "PE32+ executable for MS Windows 5.02 (console), x86-64, 18 sections".
kind=$(file "$exe")
[[ $kind =~ "PE32+ executable "(for MS Windows [0-9.]+ )?"(console),"?" x86-64" ]] ||
  { echo "$kind"; exit 1; }
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}' | sort | tr '\n' ' ')
[ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || { echo "needs other DLLs: $dlls"; exit 1; }

# The first start of wine sets up its prefix and talks about it; not in a test.
wine cmd /c exit >/dev/null 2>&1 || true

wrapper=$(mktemp)
trap 'rm -f "$wrapper"' EXIT
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$exe" >"$wrapper"
chmod +x "$wrapper"
# Not here: what wine does unlike Windows (a closed standard input reads as error
# 1, not 6; closed output and error streams are replaced), a memory limit wine
# cannot start under, the file-size limit, which Windows lacks, and the retry
# test, which runs a Linux build.
shown=Program.PipedAnswers*:Program.EndedInput*:Program.OutputThatCannotBeWritten*
shown+=:Program.ReadsNoFurther*:Program.NonBlockingInput*:Program.OutputCutOff*
QUORBEL_PROGRAM=$wrapper "$e2e_test" --gtest_filter="$shown"
wineserver -w  # Nothing of wine runs on, to write in its prefix, once this is done.
