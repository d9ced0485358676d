#!/usr/bin/env bash
# Every include of the program's own code names its own layer or one below it:
# app -> quiz -> console -> console/platform. Only tests include test support.
# Usage: layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
status=0

# check FOLDER PREFIX...: the program files in FOLDER include only from PREFIX/.
check() {
  local folder=$1 file include prefix allowed
  shift
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [[ -e $file && $file != *_test.cpp ]] || continue
    while read -r include; do
      allowed=0
      for prefix in "$@"; do
        [[ $include == "$prefix"/* ]] && allowed=1
      done
      ((allowed)) || { echo "$file includes \"$include\""; status=1; }
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done
}

check console/platform console/platform
check console console
check quiz quiz console
check app app quiz console
exit $status
