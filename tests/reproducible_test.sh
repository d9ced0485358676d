#!/usr/bin/env bash
# Builds the Debian package, the Windows zip and installer, the web zip and the single-file page
# of the committed tree twice, from clones in two folders of different paths, one after the other,
# and requires each to be the same bytes both times.
# Usage: reproducible_test.sh [MAKE ARGUMENTS...]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One wine prefix for both clones: it is set up once, and not in either.
export WINEPREFIX=$work/wine

# Fails when the output of the command names the current folder.
no_trace() {
  if "$@" | grep -a -F "$PWD" >/dev/null; then echo "$PWD is named in: $*"; exit 1; fi
}

folders=("$work/first" "$work/the/second/folder")
for folder in "${folders[@]}"; do
  git clone --quiet --no-checkout "$source" "$folder"
  git -C "$folder" checkout --quiet --detach "$commit"
  make -C "$folder" package windows-package web-package "$@" PACKAGE_BUILD=build-package \
    WINDOWS_PACKAGE_BUILD=build-windows-package WEB_BUILD=build-web >"$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }
  # Not a trace of the folder, in what is handed out or in the programs before stripping.
  ( cd "$folder"
    no_trace dpkg-deb --fsys-tarfile build-package/quorbel_*.deb
    no_trace unzip -p build-windows-package/quorbel-*-windows-x86_64.zip
    no_trace cat build-windows-package/quorbel-*-windows-x86_64.msi
    no_trace unzip -p build-web/quorbel-*-web.zip
    no_trace cat build-web/quorbel-*[0-9].html
    no_trace cat build-package/app/quorbel build-windows-package/app/quorbel.exe )
done

cd "${folders[0]}"
for file in build-package/quorbel_*.deb build-windows-package/quorbel-*-windows-x86_64.zip \
  build-windows-package/quorbel-*-windows-x86_64.msi build-web/quorbel-*-web.zip \
  build-web/quorbel-*[0-9].html; do
  if ! cmp "$file" "${folders[1]}/$file"; then
    case $file in
      *.deb) diff <(dpkg -c "$file") <(dpkg -c "${folders[1]}/$file") || true ;;
      *.zip) diff <(unzip -Z -v "$file") <(unzip -Z -v "${folders[1]}/$file") || true ;;
      *.msi) diff <(msiinfo suminfo "$file") <(msiinfo suminfo "${folders[1]}/$file") || true ;;
    esac
    exit 1
  fi
  echo "reproducible: two builds of $commit give the same $(basename "$file")"
done
