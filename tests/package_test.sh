#!/usr/bin/env bash
# Installs the Debian package into a scratch root and checks that the installed
# program behaves exactly as the one in the build tree, is hardened, and reports
# a failure in the exact form. Each check is reported, and a failed one does not hide
# the ones after it.  Usage: package_test.sh BUILD
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
deb=$(ls "$build"/quorbel_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

contents=$(dpkg -c "$deb" | awk '{print $NF}')
for path in ./usr/games/quorbel ./usr/share/man/man6/quorbel.6.gz \
            ./usr/share/lintian/overrides/quorbel; do
  grep -qxF "$path" <<<"$contents" || fail_later "$deb lacks $path"
done

dpkg -x "$deb" "$root"
cp "$source/tests/answers.txt" "$root/answers"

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
  diff -r "$root/built" "$root/installed" || fail_later "installed program differs: $case"
done

# Exactly one report, for ERROR raised at the statement on LINE of run.cpp: the
# error with its address, that address again with the line, one to nine
# callers, an empty line; each line ends with CR LF. Fails when it is not.
check_report() {
  local err=$1 error=$2 line=$3 report
  report=$(cat "$err"; echo .)
  local crlf=$'\r\n' hex='[$]([0-9A-F]{16})'
  local form="^Runtime error $error at $hex$crlf  $hex line ([0-9]+) of run[.]cpp$crlf"
  form+="(  [$][0-9A-F]{16}$crlf){1,9}$crlf[.]\$"
  if ! [[ $report =~ $form ]] || [ "${BASH_REMATCH[1]}" != "${BASH_REMATCH[2]}" ] ||
     [ "${BASH_REMATCH[3]}" != "$line" ]; then
    fail_later "not a report of error $error at line $line of run.cpp:"$'\n'"$(cat -A "$err")"
  fi
}

program=$root/usr/games/quorbel
# Each case: standard input, standard output ("closed" for closed), the error
# and the statement of run.cpp that meets it.
while IFS='|' read -r input output error statement; do
  status=0
  if [ "$output" = closed ]; then
    "$program" <"$input" >&- 2>"$root/report" || status=$?
  else
    "$program" <"$input" >"$output" 2>"$root/report" || status=$?
  fi
  [ "$status" = "$error" ] || fail_later "$input, $output: status $status, not $error"
  line=$(grep -nF "$statement" "$source/quiz/run.cpp" | cut -d: -f1)
  if [ -z "$line" ]; then
    fail_later "run.cpp has no statement $statement"
  else
    check_report "$root/report" "$error" "$line"
  fi
done <<EOF
/dev/null|closed|101|io.WriteLine("Quorbel");
$root|/dev/null|1|io.ReadLine(run.ATTEMPT1[n]);
EOF

# Not checked: fortify, as none of the program's libc calls has a buffer size
# the compiler can see, and control-flow protection, which its code has but
# the C start files of Debian 12 and 13 do not mark, so the linked program shows
# none. Branch protection (Debian 13's check) is ARM64's alone: elsewhere no
# program can have it. Its findings are shown only when a check fails: those it
# skips read like failures.
skip=(--nocfprotection --nofortify)
options=$(hardening-check --help 2>&1 || true)
if [ "$(dpkg --print-architecture)" != arm64 ] && [[ $options == *--nobranchprotection* ]]; then
  skip+=(--nobranchprotection)
fi
hardening=$(hardening-check "${skip[@]}" "$program" 2>&1) || fail_later "$hardening"

man -l "$root/usr/share/man/man6/quorbel.6.gz" >/dev/null || fail_later "the manual page does not render"
finish "package test passed: $deb"
