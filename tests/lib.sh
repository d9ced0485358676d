# Helpers the shell tests share; a test sources it after its `set -euo pipefail`.
# Every message goes to standard error, headed by the test's name ($test_name, by
# default the script's file name).
test_name=${test_name:-$(basename "$0")}
failures=0

# Stops the test at once: for a check that the ones after it depend on.
fail() {
  echo "$test_name: $*" >&2
  exit 1
}

# Reports a failed check and lets the test go on with the next, independent one;
# finish then fails the test.
fail_later() {
  echo "$test_name: $*" >&2
  failures=$((failures + 1))
}

# Ends the test: with status 1 when any check failed, else saying MESSAGE.
finish() {
  if ((failures)); then
    echo "$test_name: $failures failed" >&2
    exit 1
  fi
  echo "$test_name: ${1:-passed}"
}

# path_without DIR TOOL...: makes DIR a folder for PATH that holds every program of
# PATH but the TOOLs, and prints it.
path_without() {
  local tools=$1 dir tool
  shift
  mkdir -p "$tools"
  local IFS=:
  for dir in $PATH; do
    [ -d "$dir" ] && ln -s "$dir"/* "$tools"/ 2>/dev/null || true
  done
  for tool in "$@"; do
    rm -f "$tools/$tool"
  done
  echo "$tools"
}
