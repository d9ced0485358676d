#!/usr/bin/env bash
# Every include of the program's own code names its own layer or one below it:
# app -> quiz -> console -> console/platform. Only tests include test support.
# Of the platform layer, console/ includes only its interface, platform.h; each
# platform includes only the interface, what the platforms of its kind share, and
# its own files, never another platform's.
# Usage: layers_test.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$1"
declare -A checked

# check FILES ALLOWED...: the program files FILES (a folder's, or those a glob names)
# include only what ALLOWED names: a folder (and all beneath it), a folder's own
# files as FOLDER/*, or a file.
check() {
  local files=$1 file include prefix allowed
  shift
  [[ -d $files ]] && files="$files/*"
  for file in $files; do
    [[ $file == *.h || $file == *.cpp ]] || continue
    [[ -e $file && $file != *_test.cpp ]] || continue
    checked[$file]=1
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

p=console/platform
check "$p/platform.h $p/errno_table.* $p/descriptor_io.h" $p/platform.h $p/errno_table.h
check "$p/posix_platform*" $p/platform.h $p/descriptor_io.h $p/errno_table.h $p/posix_platform.h
check "$p/wasi_platform*" $p/platform.h $p/descriptor_io.h $p/errno_table.h $p/wasi_platform.h
check "$p/windows_*" $p/platform.h $p/windows_code_pages.h $p/windows_platform.h
# A platform file in none of the groups above would have no rule.
for file in "$p"/*.h "$p"/*.cpp; do
  [[ $file == *_test.cpp || -n ${checked[$file]:-} ]] && continue
  fail_later "$file belongs to no platform's files"
done
check console 'console/*' console/platform/platform.h
check quiz quiz console
check app app quiz console
finish
