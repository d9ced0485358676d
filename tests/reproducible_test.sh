#!/usr/bin/env bash
# Builds the Debian package and the Windows zip of the committed tree twice,
# from clones in two folders of different paths, one after the other, and
# requires each to be the same bytes both times.
# Usage: reproducible_test.sh [MAKE ARGUMENTS...]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folders=("$work/first" "$work/the/second/folder")
for folder in "${folders[@]}"; do
  git clone --quiet --no-checkout "$source" "$folder"
  git -C "$folder" checkout --quiet --detach "$commit"
  make -C "$folder" package windows-package "$@" PACKAGE_BUILD=build-package \
    WINDOWS_PACKAGE_BUILD=build-windows-package >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
done

cd "${folders[0]}"
for file in build-package/quorbel_*.deb build-windows-package/quorbel-*-windows-x86_64.zip; do
  if ! cmp "$file" "${folders[1]}/$file"; then
    case $file in
      *.deb) diff <(dpkg -c "$file") <(dpkg -c "${folders[1]}/$file") || true ;;
      *.zip) diff <(unzip -Z -v "$file") <(unzip -Z -v "${folders[1]}/$file") || true ;;
    esac
    exit 1
  fi
  echo "reproducible: two builds of $commit give the same $(basename "$file")"
done
