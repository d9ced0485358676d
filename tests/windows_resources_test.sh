#!/usr/bin/env bash
# Reads the resources back from a built quorbel.exe, as windres decompiles them: the version
# resource whole, with VERSION (project()'s); the manifest's rights, Windows versions and
# settings; and the icon's images, those of ICO.
# Usage: windows_resources_test.sh QUORBEL_EXE VERSION ICO
set -euo pipefail
exe=$1
version=$2
ico=$3
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || { echo "not a version: '$version'"; exit 1; }
numbers="${BASH_REMATCH[1]}, ${BASH_REMATCH[2]}, ${BASH_REMATCH[3]}, 0"
rc=$(x86_64-w64-mingw32-windres --input-format=coff --output-format=rc "$exe")
fail() { echo "$exe: $*"; exit 1; }

# The version resource, as Explorer's Details tab and installers show it.
expected="1 VERSIONINFO
 FILEVERSION $numbers
 PRODUCTVERSION $numbers
 FILEFLAGSMASK 0x3f
 FILEOS 0x40004
 FILETYPE 0x1
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904B0\"
    BEGIN
      VALUE \"ProductName\", \"Quorbel\"
      VALUE \"ProductVersion\", \"$version\"
      VALUE \"FileVersion\", \"$version\"
      VALUE \"FileDescription\", \"Quorbel, a console quiz on introductory programming\"
      VALUE \"LegalCopyright\", \"Copyright (c) 2026 the Quorbel developers, MIT License\"
      VALUE \"InternalName\", \"quorbel\"
      VALUE \"OriginalFilename\", \"quorbel.exe\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END"
actual=$(sed -n '/^1 VERSIONINFO$/,/^END$/p' <<<"$rc")
diff <(echo "$expected") <(echo "$actual") || fail "its version resource differs"

# The manifest: its text from windres's string lines, "" being a quote.
manifest=$(sed -n '/^1 24 \/\* RT_MANIFEST \*\/$/,/^END$/p' <<<"$rc" |
  sed -n 's/^  "\(.*\)\\n"$/\1/p' | sed 's/""/"/g')
[ -n "$manifest" ] || fail "has no manifest"
# All on one line, so that a test sees an element whole however it is laid out.
flat=$(tr -s ' \n' '  ' <<<"$manifest")
grep -qF '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' <<<"$flat" ||
  fail "its manifest does not run it asInvoker"
grep -qF "version=\"$version.0\"" <<<"$flat" || fail "its manifest does not name version $version.0"
# Windows 10 and 11, 8.1, 8 and 7, each once, and no other.
ids=$(grep -o '<supportedOS Id="{[-0-9a-f]*}"/>' <<<"$flat" | grep -o '{.*}' | sort | tr '\n' ' ')
[ "$ids" = "{1f676c76-80e1-4239-95bb-83d0f6d0da78} {35138b9a-5d96-4fbd-8e2d-a2440225f93a} \
{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38} {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a} " ] ||
  fail "its manifest names other Windows versions: $ids"
# No setting of the process: activeCodePage would change the code page answers are judged in.
for setting in windowsSettings activeCodePage dpiAware longPathAware heapType dependency; do
  ! grep -qi "$setting" <<<"$flat" || fail "its manifest has $setting"
done

# The icon: one group whose images are those of the .ico, in its order, of its sizes in bytes.
count=$(od -An -tu2 -j4 -N2 "$ico" | xargs)
expected=""
for ((i = 0; i < count; i++)); do
  at=$((6 + 16 * i))
  read -r w h < <(od -An -tu1 -j$at -N2 "$ico")
  bits=$(od -An -tu2 -j$((at + 6)) -N2 "$ico" | xargs)
  bytes=$(od -An -tu4 -j$((at + 8)) -N4 "$ico" | xargs)
  expected+=$(printf '"\\%03o\\%03o\\000\\000", 1, %d, 0x%xL, %d' \
    "$w" "$h" "$bits" "$bytes" $((i + 1)))
  expected+=$'\n'
done
actual=$(sed -n '/^1 14 \/\* RT_GROUP_ICON \*\/$/,/^END$/p' <<<"$rc" |
  sed -n 's/^ *\("[^"]*", [^/]*[^/,	]\),\?[	 ]*\/\* Element no [0-9]*\. *\*\/$/\1/p')
diff <(printf '%s' "$expected") <(echo "$actual") || fail "its icon is not $ico"
[ "$(grep -c '^[0-9]* 3 /\* RT_ICON \*/$' <<<"$rc")" = "$count" ] || fail "has other icon images"
echo "windows resources test passed: $exe"
