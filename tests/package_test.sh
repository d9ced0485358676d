#!/usr/bin/env bash
# Installs the Debian package into a scratch root and checks that the installed
# program behaves exactly as the one in the build tree.  Usage: package_test.sh BUILD
set -euo pipefail
build=$1
deb=$(ls "$build"/quorbel_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

contents=$(dpkg -c "$deb" | awk '{print $NF}')
for path in ./usr/games/quorbel ./usr/share/man/man6/quorbel.6.gz; do
  grep -qxF "$path" <<<"$contents" || { echo "$deb lacks $path"; exit 1; }
done

dpkg -x "$deb" "$root"
printf 'B\nA\nD\na\n A\nA\nx\ny\nz\nC\nC\nA\nD\nB\nD\nB\n\n' >"$root/answers"

# Records what PROGRAM writes and its exit status in DIR, for input INPUT, with
# standard output closed when CLOSED is "closed". Addresses vary from run to run.
record() {
  local dir=$1 program=$2 input=$3 closed=$4 status=0
  mkdir -p "$dir"
  if [ "$closed" = closed ]; then
    "$program" <"$input" >&- 2>"$dir/err" || status=$?
  else
    "$program" <"$input" >"$dir/out" 2>"$dir/err" || status=$?
  fi
  echo "$status" >"$dir/status"
  sed -i 's/\$[0-9A-F]\{16\}/$ADDRESS/g' "$dir/err"
}

for case in "$root/answers open" "/dev/null open" "$root/answers closed"; do
  read -r input closed <<<"$case"
  rm -rf "$root/built" "$root/installed"
  record "$root/built" "$build/app/quorbel" "$input" "$closed"
  record "$root/installed" "$root/usr/games/quorbel" "$input" "$closed"
  diff -r "$root/built" "$root/installed" || { echo "installed program differs: $case"; exit 1; }
done

man -l "$root/usr/share/man/man6/quorbel.6.gz" >/dev/null
echo "package test passed: $deb"
