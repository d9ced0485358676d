#!/usr/bin/env bash
# The guide for teachers names every release file of VERSION, the .msi among them, by its
# release name (the .deb for 64-bit PCs), and names no file or folder of another version.
# Usage: guide_test.sh GUIDE VERSION
set -euo pipefail
guide=$1 version=$2
status=0
while read -r name; do
  grep -qF -- "$name" "$guide" || { echo "$guide does not name $name" >&2; status=1; }
done < <(DEB_ARCH=amd64 "$(dirname "$0")/release_names.sh" "$version")
others=$(grep -oE 'quorbel[-_][0-9]+\.[0-9]+\.[0-9]+' "$guide" | grep -vxE "quorbel[-_]${version//./\\.}" |
  sort -u || true)
[[ -z $others ]] || { echo "$guide names another version: "$others >&2; status=1; }
exit $status
