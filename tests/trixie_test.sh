#!/usr/bin/env bash
# Makes a fresh minimal Debian 13 root with mmdebstrap, from this machine's package sources
# with its apt settings and the certificates it trusts, and in it, as a newcomer would, runs
# the documents' Debian 13 lines, then make test, make lint, make web and make test-web on a
# copy of this tree without its build trees.  Usage: trixie_test.sh ROOT [MAKE_ARGS...]
# ROOT is made afresh. Packages apt downloads are kept in $QUORBEL_DEB_CACHE (by default
# under /var/cache), one folder for each list of packages: a later run downloads only what
# changed, and one with an empty cache does the same work.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$1
shift
source=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" = 0 ] || fail "make test-trixie needs root (mmdebstrap, chroot)"

# The documents' Debian 13 lines: each fenced block whose first line is a comment naming
# Debian 13, in README.md and then in doc/building.md.
lines=$(cd "$source" && awk '/^```/ { inside = !inside; first = inside; wanted = 0; next }
             first { first = 0; wanted = /^# .*Debian 13/ }
             wanted' README.md doc/building.md)
[ -n "$lines" ] || fail "README.md and doc/building.md have no Debian 13 lines"

# This machine's sources, for Debian 13: the same mirrors and options, trixie's suites,
# in deb822 and in one-line form.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{ cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
  sed 's/\bbookworm\b/trixie/g' >"$work/a.sources"
{ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
  sed 's/\bbookworm\b/trixie/g' >"$work/a.list"
mirrors=()
for file in "$work/a.sources" "$work/a.list"; do
  [ ! -s "$file" ] || mirrors+=("$file")
done
((${#mirrors[@]})) || fail "no apt sources to make the root from"

key=$( { cat "$work"/a.*; echo "$lines"; } | sha256sum | cut -c1-16)
cache=${QUORBEL_DEB_CACHE:-/var/cache/quorbel-trixie}/$key
mkdir -p "$cache"

# Never across a mount point, should one be left there.
rm -rf --one-file-system "$root"
mkdir -p "$(dirname "$root")"
# apt reads the machine's own settings, inside the root as outside; the certificates the
# machine trusts beyond Debian's are added to the root's. What mmdebstrap mounts in the root
# is mounted in a namespace of its own, which goes away with it, whatever ends it.
unshare --mount --propagation private mmdebstrap --quiet --variant=apt --include=ca-certificates \
  --setup-hook='mkdir -p "$1/etc/apt/apt.conf.d" "$1/etc/apt/auth.conf.d"' \
  --setup-hook='cp -a /etc/apt/apt.conf.d/. "$1/etc/apt/apt.conf.d/"' \
  --setup-hook='[ ! -d /etc/apt/auth.conf.d ] || cp -a /etc/apt/auth.conf.d/. "$1/etc/apt/auth.conf.d/"' \
  --customize-hook='mkdir -p "$1/usr/local/share/ca-certificates"' \
  --customize-hook='[ ! -d /usr/local/share/ca-certificates ] ||
    cp -a /usr/local/share/ca-certificates/. "$1/usr/local/share/ca-certificates/"' \
  --customize-hook='chroot "$1" update-ca-certificates >/dev/null' \
  trixie "$root" "${mirrors[@]}"

# Downloaded packages go to the cache, which no apt hook of the machine's settings empties.
mkdir -p "$root/var/cache/quorbel-debs"
echo 'Dir::Cache::Archives "/var/cache/quorbel-debs/";' >"$root/etc/apt/apt.conf.d/99quorbel-cache"
mkdir -p "$root/src"
root_path=$(cd "$root" && pwd)
if [ -d "$source/.git" ] && command -v git >/dev/null; then
  # Not the root itself, where it lies in the tree.
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    grep -zv -e "^${root_path#"$source"/}/" |
    (cd "$source" && tar --null --no-recursion -T - -c) | tar -x -C "$root/src"
else
  (cd "$source" && tar -c --exclude='./build*' --exclude=./web/node_modules .) | tar -x -C "$root/src"
fi

# Run in a mount namespace of its own: its /proc, /dev and /dev/shm (which Chromium needs)
# go away with it, whatever ends it. One run at a time uses a cache.
script='set -euo pipefail
'"$lines"'
apt-get autoclean -qq
cd /src
make test "$@"
make lint "$@"
make web "$@"
make test-web "$@"'
flock "$cache.lock" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
  ${http_proxy:+http_proxy="$http_proxy"} ${https_proxy:+https_proxy="$https_proxy"} \
  ${no_proxy:+no_proxy="$no_proxy"} \
  unshare --mount --fork bash -euc '
    root=$1 cache=$2 script=$3
    shift 3
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    mount --bind "$cache" "$root/var/cache/quorbel-debs"
    exec chroot "$root" bash -c "$script" trixie "$@"' trixie "$root" "$cache" "$script" "$@"
finish "Debian 13 test passed"
