#!/usr/bin/env bash
# Builds the Debian package of the committed tree twice, from clones in two
# folders of different paths, one after the other, and requires the two .deb
# files to be the same bytes.  Usage: reproducible_test.sh [MAKE ARGUMENTS...]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

debs=()
for folder in "$work/first" "$work/the/second/folder"; do
  git clone --quiet --no-checkout "$source" "$folder"
  git -C "$folder" checkout --quiet --detach "$commit"
  make -C "$folder" package "$@" PACKAGE_BUILD=build-package >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
  debs+=("$(ls "$folder"/build-package/quorbel_*.deb)")
done

if ! cmp "${debs[@]}"; then
  diff <(dpkg -c "${debs[0]}") <(dpkg -c "${debs[1]}") || true
  diff <(dpkg -I "${debs[0]}") <(dpkg -I "${debs[1]}") || true
  exit 1
fi
echo "reproducible: two builds of $commit give the same $(basename "${debs[0]}")"
