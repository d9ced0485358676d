#!/usr/bin/env bash
# A release folder holds exactly the release files of VERSION and a SHA256SUMS that lists
# each of them and verifies, and the teachers' question sheet is in nothing students get:
# the .deb's files, the Windows zip, the web zip's folder, quorbel-VERSION.html.
# Usage: release_test.sh FOLDER VERSION
set -euo pipefail
folder=$1 version=$2
status=0
fail() { echo "release_test: $*" >&2; status=1; }

want=$("$(dirname "$0")/release_names.sh" "$version")
have=$(cd "$folder" && LC_ALL=C ls -A)
[[ $have == "$want" ]] || fail "the folder holds:"$'\n'"$have"$'\n'"not:"$'\n'"$want"

# Every file but SHA256SUMS is listed once, and each sum verifies.
listed=$(sed 's/^[0-9a-f]\{64\}  //' "$folder/SHA256SUMS" | LC_ALL=C sort)
[[ $listed == "$(grep -vx SHA256SUMS <<<"$want")" ]] || fail "SHA256SUMS lists:"$'\n'"$listed"
(cd "$folder" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not verify"

# The sheet's own lines, which nothing but the sheet has: its title and the line after it.
sheet=$folder/quorbel-$version-questions.txt
mapfile -t marks < <(head -n 2 "$sheet" | tr -d '\r')
[[ ${#marks[@]} == 2 && -n ${marks[1]} ]] || fail "$sheet has no title lines"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
mkdir "$unpacked/deb" "$unpacked/windows" "$unpacked/web" "$unpacked/html"
dpkg-deb -x "$folder/$(grep '\.deb$' <<<"$want")" "$unpacked/deb"
unzip -q "$folder/quorbel-$version-windows-x86_64.zip" -d "$unpacked/windows"
unzip -q "$folder/quorbel-$version-web.zip" -d "$unpacked/web"
cp "$folder/quorbel-$version.html" "$unpacked/html/"
for handout in deb windows web html; do
  named=$(cd "$unpacked/$handout" && find . -iname '*question*')
  [[ -z $named ]] || fail "the $handout hand-out holds $named"
  holding=$(grep -rlF -e "${marks[0]}" -e "${marks[1]}" "$unpacked/$handout" || true)
  [[ -z $holding ]] || fail "the $handout hand-out holds the sheet's text in ${holding//$unpacked\//}"
done
exit $status
