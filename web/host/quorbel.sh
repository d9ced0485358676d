#!/bin/sh
# The node host, build-web/quorbel: runs node-host.js beside it (web/host/node-host.js) under the node on the
# PATH, with no environment, so that none of node's settings (NODE_OPTIONS and the
# rest) changes what it runs or prints. It tells the script what node hides once it
# has started: the standard streams that are closed, which node reopens as /dev/null,
# and an ignored SIGHUP, which node sets back to its default (read from /proc).

# First, before anything here can open a descriptor in a closed one's place.
told=
command : 2>/dev/null 3<&0 || told="$told stdin-closed"
command : 2>/dev/null 3>&1 || told="$told stdout-closed"
command : 3>&2 2>/dev/null || told="$told stderr-closed"
if [ -r /proc/self/status ]; then
  while read -r field value; do
    if [ "$field" = SigIgn: ]; then
      case $value in *[13579bdfBDF]) told="$told sighup-ignored" ;; esac
    fi
  done </proc/self/status
fi

node=$(command -v node) || {
  echo "quorbel: node is not on the PATH: the node host needs node 20 or later" >&2
  exit 127
}
case $0 in
  */*) here=${0%/*} ;;
  *) here=. ;;
esac
# Without the trap handler, whose guard regions reserve some 10 GiB of address
# space per memory, the module's 128 MiB memory is had under a low ulimit -v.
# shellcheck disable=SC2086 # $told is a list of words.
exec env -i "$node" --disable-wasm-trap-handler --no-warnings -- "$here/node-host.js" $told
