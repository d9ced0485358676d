#!/usr/bin/env -S PWD=/proc/self/cwd /bin/sh
# shellcheck shell=dash
# The node host, build-web/quorbel: runs node-host.js beside it (web/host/node-host.js),
# found through any symbolic links to this file, under the node on the PATH, with no
# environment, so that none of node's settings (NODE_OPTIONS and the rest) changes what
# it runs or prints. It tells the script what node hides once it has started: the
# standard streams that are closed, which node reopens as /dev/null, and the signals
# that are ignored, which node sets back to their defaults (read from /proc).
#
# What stops it before node starts is one line on standard error and a status of its
# own: 66 a file of the host missing, 69 node too old, 71 limits too low for node,
# 127 no node. PWD above is the working folder's own link, so that the shell does not
# look for the folder by name, and complain when it was deleted.

# The least that node and the module's 128 MiB memory start under, with some margin.
# Below 12 descriptors the shell cannot say so: it keeps this script, and a copy of each
# descriptor a redirection replaces, at 10 or above. The pipe of $(...) is closed
# again at once, so a closed standard stream stays closed for the probes below.
need_kib=1228800
need_fds=24
limit=$(ulimit -n)
if [ "$limit" != unlimited ] && [ "$limit" -lt $need_fds ]; then
  echo "quorbel: the node host needs $need_fds file descriptors (ulimit -n $need_fds), not $limit" >&2
  exit 71
fi

# Before anything here can open a descriptor in a closed one's place.
told=
command : 2>/dev/null 3<&0 || told="$told stdin-closed"
command : 2>/dev/null 3>&1 || told="$told stdout-closed"
command : 3>&2 2>/dev/null || told="$told stderr-closed"

limit=$(ulimit -v)
if [ "$limit" != unlimited ] && [ "$limit" -lt $need_kib ]; then
  echo "quorbel: the node host needs $need_kib KiB of address space (ulimit -v $need_kib), not $limit" >&2
  exit 71
fi
if [ -r /proc/self/status ]; then
  while read -r field value; do
    [ "$field" != SigIgn: ] || told="$told ignored=$value"
  done </proc/self/status
fi

node=$(command -v node) || {
  echo "quorbel: node is not on the PATH: the node host needs node 20 or later" >&2
  exit 127
}
here=$(readlink -f -- "$0") && here=${here%/*}
for file in node-host.js package.json lib/return-addresses.js lib/wasi-abi.js quorbel.wasm; do
  [ -r "$here/$file" ] || {
    echo "quorbel: the node host's $file is missing beside it in $here" >&2
    exit 66
  }
done

# Without the trap handler, whose guard regions reserve some 10 GiB of address space
# per memory, the module's 128 MiB memory is had under a low ulimit -v. The inspector
# that a SIGUSR1 can start before the script runs publishes its address nowhere, and
# node's own messages go nowhere: the script writes the module's standard error on 3.
set -- --disable-wasm-trap-handler --no-warnings --inspect-port=127.0.0.1:0 \
  --inspect-publish-uid=stderr
# Whether version $1 is node 20 or later.
recent() {
  case $1 in v[2-9][0-9].* | v[1-9][0-9][0-9]*) return 0 ;; esac
  return 1
}
version=$("$node" "$@" --version 2>/dev/null) || version=
if ! recent "$version"; then
  version=$("$node" --version 2>/dev/null) || version=
  if recent "$version"; then
    why="node $version is too old: the node host needs one that takes $1 and $3"
  elif [ "${version#v}" != "$version" ]; then
    why="node $version is too old: the node host needs node 20 or later"
  else
    why="$node does not start: the node host needs node 20 or later"
  fi
  echo "quorbel: $why" >&2
  exit 69
fi
# shellcheck disable=SC2086 # $told is a list of words.
case $told in
  *stderr-closed*) exec env -i "$node" "$@" -- "$here/node-host.js" $told ;;
  *) exec env -i "$node" "$@" -- "$here/node-host.js" $told stderr-on-3 3>&2 2>/dev/null ;;
esac
