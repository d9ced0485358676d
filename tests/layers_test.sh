#!/usr/bin/env bash
# Every include of the program's own code names its own layer or one below it:
# app -> quiz -> console -> console/platform. Only tests include test support.
# Of the platform layer, console/ includes only its interface, platform.h.
# Usage: layers_test.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$1"

# check FOLDER ALLOWED...: the program files in FOLDER include only what ALLOWED
# names: a folder (and all beneath it), a folder's own files as FOLDER/*, or a file.
check() {
  local folder=$1 file include prefix allowed
  shift
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [[ -e $file && $file != *_test.cpp ]] || continue
    while read -r include; do
      allowed=0
      for prefix in "$@"; do
        if [[ $prefix == */\* ]]; then
          [[ $include == "${prefix%\*}"* && ${include#"${prefix%\*}"} != */* ]] && allowed=1
        elif [[ $include == "$prefix" || $include == "$prefix"/* ]]; then
          allowed=1
        fi
      done
      ((allowed)) || fail_later "$file includes \"$include\""
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done
}

check console/platform console/platform
check console 'console/*' console/platform/platform.h
check quiz quiz console
check app app quiz console
finish
