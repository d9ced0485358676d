#!/usr/bin/env bash
# Checks the two Windows downloads. The zip, unzipped into a scratch folder: exactly its three
# files in one folder quorbel-VERSION-windows/, the texts in CR LF, the program's imports and
# resources, and a scripted quiz under wine that writes what the Linux build writes for the same
# answers, with exit status 0. The installer, under wine's msiexec in the prefix WINEPREFIX:
# installed per machine in Program Files\Quorbel with the zip's files, a Start-menu entry and
# its version among the installed programs; the installed program takes the same quiz; the next
# version's installer replaces it; removed, that leaves no file, folder or registry entry behind.
# Usage: windows_package_test.sh ZIP MSI LINUX_QUORBEL
set -euo pipefail
zip=$1
msi=$(realpath "$2")
linux=$3
tests=$(dirname "$0")
export WINEDEBUG=-all
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
name=$(basename "$zip")
[[ $name =~ ^quorbel-([0-9]+\.[0-9]+\.[0-9]+)-windows-x86_64\.zip$ ]] ||
  { echo "$zip: not a release name"; exit 1; }
version=${BASH_REMATCH[1]}
top=quorbel-$version-windows

unzip -q "$zip" -d "$dir/unzipped"
files=$(cd "$dir/unzipped" && find . -printf '%y %P\n' | sort | xargs)
[ "$files" = "d d $top f $top/LICENSE.txt f $top/README.txt f $top/quorbel.exe" ] ||
  { echo "$zip holds: $files"; exit 1; }
unzipped=$dir/unzipped/$top
for text in "$unzipped"/*.txt; do
  # Every line ends with CR LF, the last one too.
  if grep -q $'[^\r]$\|^$' "$text" || [ "$(tail -c1 "$text")" != "" ]; then
    echo "$(basename "$text") has a line end other than CR LF"; exit 1
  fi
done
"$tests/windows_imports_test.sh" "$unzipped/quorbel.exe"
"$tests/windows_resources_test.sh" "$unzipped/quorbel.exe" "$version" "$tests/../app/quorbel.ico"

# The answers of tests/answers.txt as Notepad writes them, in CR LF.
sed 's/$/\r/' "$tests/answers.txt" >"$dir/answers.txt"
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
record "$dir/windows" wine "$unzipped/quorbel.exe"
[ "$(cat "$dir/linux/status")" = 0 ] && [ -s "$dir/linux/out" ] ||
  { echo "the Linux build did not complete the quiz"; exit 1; }
diff -r "$dir/linux" "$dir/windows" || { echo "the zip's program differs under wine"; exit 1; }
# Ten right answers as Notepad saves them in "UTF-8", "UTF-8 with BOM" and "Unicode", and the
# score of each, as README.txt gives them: each line is judged as its bytes are, in every case
# to the end of the quiz, with exit status 0.
printf '%s\r\n' A D A C C A D B D B '' >"$dir/utf-8"
{ printf '\xef\xbb\xbf'; cat "$dir/utf-8"; } >"$dir/utf-8-bom"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$dir/utf-8"; } >"$dir/unicode"
for saved in "utf-8:30 out of 30 : %100" "utf-8-bom:1 out of 30 : %3" "unicode:0 out of 30 : %0"; do
  status=0
  score=$(wine "$unzipped/quorbel.exe" <"$dir/${saved%%:*}" | tr -d '\r' | grep ' out of 30 : ') ||
    status=$?
  [ "$status:$score" = "0:${saved#*:}" ] ||
    { echo "saved ${saved%%:*}: $score, status $status"; exit 1; }
done

# The installer. The Windows Installer's codes, and each in the packed form under which it
# names its registry keys (each group's hex digits reversed, the last two groups' in pairs).
property() { msiinfo export "$1" Property | sed -n "s/^$2\t//p" | tr -d '\r'; }
product=$(property "$msi" ProductCode)
# A later version, which replaces this one: the same files as the next patch version.
later_version=${version%.*}.$((${version##*.} + 1))
SOURCE_DATE_EPOCH=0 cmake -DSTAGE="$unzipped" -DICON="$tests/../app/quorbel.ico" \
  -DVERSION="$later_version" -DMSI="$dir/later.msi" -P "$tests/../cmake/windows_msi.cmake"
later=$(property "$dir/later.msi" ProductCode)
codes=("$product" "$later" "$(property "$msi" UpgradeCode)")
mapfile -t -O ${#codes[@]} codes < <(msiinfo export "$msi" Component |
  awk -F'\t' 'NR > 3 {print $2}' | tr -d '\r')
pack() {
  local g=${1//[{\}-]/}
  echo "$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")$(
    sed 's/\(.\)\(.\)/\2\1/g' <<<"${g:16}")"
}
traces="quorbel"
for code in "${codes[@]}"; do traces+="\|${code//[{\}]/}\|$(pack "$code")"; done
c=$WINEPREFIX/drive_c
installed=$c/"Program Files"/Quorbel
[ ! -e "$installed" ] || { echo "Quorbel is installed in $WINEPREFIX already"; exit 1; }
# Whatever the test fails on, the prefix is left without Quorbel.
remove_all() {
  for code in "$product" "$later"; do wine msiexec /x "$code" /qn >/dev/null 2>&1 || true; done
  wineserver -w
}
trap 'remove_all; rm -rf "$dir"' EXIT
wineserver -w
# The name of the Linux file FILE in wine's drive Z:.
z() { echo "Z:${1//\//\\}"; }
snapshot() { (cd "$c" && find . -printf '%y %P\n' | sort); }
snapshot >"$dir/before"
registry() { grep -i "$traces" "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" || true; }
registry >"$dir/registry"

wine msiexec /i "$(z "$msi")" /qn || { echo "msiexec could not install $msi"; exit 1; }
wineserver -w  # The registry is written out when wine ends.
[ -d "$installed" ] || { echo "not installed in C:\Program Files\Quorbel"; exit 1; }
files=$(cd "$installed" && ls -A | xargs)
[ "$files" = "LICENSE.txt README.txt quorbel.exe" ] || { echo "installed: $files"; exit 1; }
for file in LICENSE.txt README.txt quorbel.exe; do
  cmp "$unzipped/$file" "$installed/$file" || { echo "installed $file is not the zip's"; exit 1; }
done
# Wine puts a per-machine Start-menu entry among the user's, where Windows puts it among all
# users'; either way it starts the installed program in its folder.
links=$(cd "$c" && find . -path '*/Start Menu/Programs/*' -iname '*quorbel*')
folders='(ProgramData|users/[^/]+/AppData/Roaming)/Microsoft/Windows/Start Menu/Programs'
[[ $links =~ ^\./$folders/Quorbel\.lnk$ ]] ||
  { echo "Start-menu entries: $links"; exit 1; }
strings -a "$c/$links" | grep -qxF 'C:\Program Files\Quorbel\quorbel.exe' ||
  { echo "the Start-menu entry does not start the installed program"; exit 1; }
# "Apps & features": the machine's list of installed programs, each under its product code.
uninstall_entry() {
  local key='Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\'$1
  awk -v key="[$key]" 'index($0, key) == 1 {on = 1; next} /^$/ {on = 0} on' "$WINEPREFIX/system.reg"
}
# Stops unless PRODUCT is listed as Quorbel VERSION.
listed() {
  local entry
  entry=$(uninstall_entry "$1")
  grep -qx '"DisplayName"="Quorbel"' <<<"$entry" &&
    grep -qx "\"DisplayVersion\"=\"$2\"" <<<"$entry" ||
    { echo "not among the machine's programs as Quorbel $2:"; echo "$entry"; exit 1; }
}
listed "$product" "$version"
record "$dir/installed" wine 'C:\Program Files\Quorbel\quorbel.exe'
diff -r "$dir/linux" "$dir/installed" || { echo "the installed program differs"; exit 1; }

wine msiexec /i "$(z "$dir/later.msi")" /qn ||
  { echo "msiexec could not install $later_version"; exit 1; }
wineserver -w
listed "$later" "$later_version"
[ -z "$(uninstall_entry "$product")" ] ||
  { echo "$later_version did not replace $version"; exit 1; }
[ "$(cd "$installed" && ls -A | xargs)" = "LICENSE.txt README.txt quorbel.exe" ] ||
  { echo "$later_version installed: $(ls -A "$installed")"; exit 1; }

wine msiexec /x "$later" /qn || { echo "msiexec could not remove $later_version"; exit 1; }
wineserver -w
# msiexec makes C:\windows\Installer, its cache, on the first install, as Windows has it.
diff <(grep -vx 'd windows/Installer' "$dir/before") <(snapshot | grep -vx 'd windows/Installer') ||
  { echo "removing Quorbel left these files changed"; exit 1; }
diff "$dir/registry" <(registry) || { echo "removing Quorbel left these in the registry"; exit 1; }
trap 'rm -rf "$dir"' EXIT
echo "windows package test passed: $zip $msi"
