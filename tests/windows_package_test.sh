#!/usr/bin/env bash
# Unzips the Windows download into a scratch folder and checks it: exactly its
# three files, the texts in CR LF, and a scripted quiz under wine that writes
# what the Linux build writes for the same answers, with exit status 0.
# Usage: windows_package_test.sh ZIP LINUX_QUORBEL
set -euo pipefail
zip=$1
linux=$2
export WINEDEBUG=-all
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

unzip -q "$zip" -d "$dir/unzipped"
files=$(cd "$dir/unzipped" && ls -A | xargs)
[ "$files" = "LICENSE.txt README.txt quorbel.exe" ] || { echo "$zip holds: $files"; exit 1; }
for text in "$dir"/unzipped/*.txt; do
  # Every line ends with CR LF, the last one too.
  if grep -q $'[^\r]$\|^$' "$text" || [ "$(tail -c1 "$text")" != "" ]; then
    echo "$(basename "$text") has a line end other than CR LF"; exit 1
  fi
done

# The answers of tests/answers.txt as Notepad writes them, in CR LF.
sed 's/$/\r/' "$(dirname "$0")/answers.txt" >"$dir/answers.txt"
# Records what PROGRAM writes for the answers, and its exit status, in DIR.
record() {
  local dir=$1 status=0
  shift
  mkdir -p "$dir"
  "$@" <"$dir/../answers.txt" >"$dir/out" 2>"$dir/err" || status=$?
  echo "$status" >"$dir/status"
}
wine cmd /c exit >/dev/null 2>&1 || true  # The first start sets up wine.
record "$dir/linux" "$linux"
record "$dir/windows" wine "$dir/unzipped/quorbel.exe"
[ "$(cat "$dir/linux/status")" = 0 ] && [ -s "$dir/linux/out" ] ||
  { echo "the Linux build did not complete the quiz"; exit 1; }
diff -r "$dir/linux" "$dir/windows" || { echo "the zip's program differs under wine"; exit 1; }
wineserver -w  # Nothing of wine runs on, to write in its prefix, once this is done.
echo "windows package test passed: $zip"
