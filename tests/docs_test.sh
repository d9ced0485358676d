#!/usr/bin/env bash
# The documents state the build's own facts: the report example shows the line the built
# program reports for a closed standard output, the README's table of targets is make
# help's, word for word, and every link between the documents reaches a file and heading.
# Usage: docs_test.sh SOURCE_DIR PROGRAM
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source_dir=$1
program=$2
unset MAKEFLAGS MFLAGS MAKELEVEL

# The example's line against the build's: the banner is the first write, and it fails.
status=0
report=$("$program" </dev/null 2>&1 >&-) || status=$?
[ "$status" = 101 ] || fail_later "a closed standard output: status $status, not 101"
built=$(sed -n 's/^  [$][0-9A-F]* line \([0-9]*\) of run[.]cpp\r$/\1/p' <<<"$report")
shown=$(sed -n 's/^  [$][0-9A-F]* line \([0-9]*\) of run[.]cpp$/\1/p' "$source_dir/doc/usage.md")
[ -n "$built" ] && [ "$built" = "$shown" ] ||
  fail_later "doc/usage.md's report shows line ${shown:-none}; the program reports ${built:-none}"

# make help's lines, "  TARGET WHAT NEEDS" in columns of 17 and 33, as the README's rows.
help=$(make -s -C "$source_dir" help | sed -n 's/^  \(.\{17\}\)\(.\{33\}\)\(.*\)$/\1|\2|\3/p' |
  sed 's/ *|/|/g' | awk -F'|' '{printf "| `%s` | %s | %s |\n", $1, $2, $3}')
[ -n "$help" ] || fail "make help printed no target"
rows=$(grep '^| `' "$source_dir/README.md" | awk -F'|' '{printf "|%s|%s|%s|\n", $2, $3, $4}')
[ "$rows" = "$help" ] ||
  fail_later "README.md's targets are not make help's:"$'\n'"$(diff <(echo "$help") <(echo "$rows") || true)"

# Each relative link [text](path#heading) of these documents: the file exists, and the
# heading is one of its own as GitHub names them (lower case, blanks as dashes, no
# punctuation but dashes).
slugs() {
  sed -n 's/^#\{1,6\} //p' "$1" | tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
cd "$source_dir"
for doc in README.md doc/*.md web/README.md bench/README.md; do
  [ -f "$doc" ] || continue
  while read -r link; do
    target=${link%%#*}
    heading=${link#"$target"}
    heading=${heading#\#}
    file=$doc
    [ -z "$target" ] || file=$(realpath -m --relative-to=. "$(dirname "$doc")/$target")
    if [ ! -e "$file" ]; then
      fail_later "$doc links to $link: no such file"
    elif [ -n "$heading" ] && ! slugs "$file" | grep -qxF "$heading"; then
      fail_later "$doc links to $link: $file has no such heading"
    fi
  done < <(grep -o '\](\([^)]*\))' "$doc" | sed 's/^](\(.*\))$/\1/' | grep -v '^[a-z]*:')
done
finish "the documents state the build's facts"
