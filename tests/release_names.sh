#!/usr/bin/env bash
# The names of the release files of VERSION, one a line, sorted, SHA256SUMS among them:
# what make release puts in its folder, and what the guide for teachers names.
# Usage: release_names.sh VERSION; the .deb is of DEB_ARCH, else of this machine.
set -euo pipefail
version=$1
names=(SHA256SUMS "quorbel_${version}_${DEB_ARCH:-$(dpkg --print-architecture)}.deb"
       "quorbel-$version-windows-x86_64.zip" "quorbel-$version-windows-x86_64.msi"
       "quorbel-$version-web.zip" "quorbel-$version.html"
       "quorbel-$version-questions.txt" "quorbel-$version-questions.html")
printf '%s\n' "${names[@]}" | LC_ALL=C sort
