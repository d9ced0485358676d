#!/usr/bin/env bash
# Unzips the web download into a scratch folder and checks its layout: one folder named as
# the zip, with the site, every file its index.html names, quorbel.html the same bytes as
# the release file, the licences, and doc/web-readme.txt as README.txt, naming what the
# folder holds; a service worker of the zip's release that keeps exactly the page's files;
# no test of the site's.
# Usage: web_package_test.sh ZIP HTML
set -euo pipefail
source "$(dirname "$0")/lib.sh"
zip=$1
html=$2
source=$(cd "$(dirname "$0")/.." && pwd)
top=$(basename "$zip" .zip)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

unzip -q "$zip" -d "$dir"
[ "$(ls -A "$dir")" = "$top" ] || fail "unpacks into $(ls -A "$dir" | xargs), not one folder $top"
site=$dir/$top
for file in index.html quorbel.html quorbel.wasm README.txt LICENSE.txt service-worker.js \
  manifest.webmanifest icon-192.png icon-512.png; do
  [ -f "$site/$file" ] || fail "holds no $top/$file"
done
# Every file the page names, as its links and scripts name them.
grep -o -E '(href|src)="[^"]+"' "$site/index.html" | sed -E 's/^[a-z]+="(.*)"$/\1/' >"$dir/named"
[ -s "$dir/named" ] || fail "index.html names no file"
while read -r file; do
  [ -f "$site/$file" ] || fail "index.html names $file, which $top lacks"
done <"$dir/named"
# The worker's release is the zip's, and it keeps every file of the folder but itself, the
# single file, the licences and this README.
version=${top#quorbel-}
version=${version%-web}
grep -q -x -F "const RELEASE = \"$version\";" "$site/service-worker.js" ||
  fail "service-worker.js is not of release $version"
sed -n 's/^const FILES = \[\(.*\)\];$/\1/p' "$site/service-worker.js" | tr ',' '\n' | tr -d '"' >"$dir/kept"
(cd "$site" && find . -type f ! -name service-worker.js ! -name quorbel.html ! -name 'LICENSE*.txt' \
  ! -name README.txt | sed 's|^\./||' | LC_ALL=C sort) >"$dir/files"
LC_ALL=C sort -c "$dir/kept" 2>/dev/null || fail "service-worker.js lists its files out of order"
diff "$dir/files" "$dir/kept" >/dev/null || fail "service-worker.js keeps $(xargs <"$dir/kept"), not $(xargs <"$dir/files")"
tests=$(cd "$site" && find . -name '*.test.js' | xargs)
[ -z "$tests" ] || fail "holds tests: $tests"
cmp "$site/quorbel.html" "$html" || fail "quorbel.html differs from $html"
cmp "$site/README.txt" "$source/doc/web-readme.txt" || fail "README.txt is not doc/web-readme.txt"
# The README names each file and folder at the top of the folder, but the page's own scripts,
# which it names together.
for name in $(cd "$site" && ls -A); do
  case $name in *.js) continue ;; esac
  grep -q -F "$name" "$site/README.txt" || fail "README.txt does not name $name"
done
echo "web package test passed: $zip"
