#!/usr/bin/env bash
# Runs the README's test command on a fresh Debian of the given release (default: trixie, Debian
# 13), as a new user's machine would: makes a minimal root with mmdebstrap from the Debian
# archive that apt on this machine already uses, clones this repository's committed tree into
# it, and runs scripts/test.sh inside, which installs everything it needs there itself.
#   scripts/test-on-debian.sh [RELEASE]
# Needs root. The root runs in mount and PID namespaces of its own: the file systems mounted for
# it vanish and every process started in it ends when the run ends, however it ends. The root
# stays in build/debian-RELEASE after a failed run, to look into, and is removed after a passed
# one and at the start of the next.
set -euo pipefail
release=${1:-trixie}
cd "$(dirname "$0")/.."
repo=$PWD

[ "$(id -u)" -eq 0 ] || { echo "test-on-debian: needs root (mmdebstrap, chroot, mount)" >&2; exit 2; }
scripts/install-deps.sh --debian-root

# The archive this machine's apt uses for its own release (not the security archive).
host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirror=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 2>/dev/null |
  awk -v r="$host_release" '$1 == r { print $2; exit }')
mirror=${mirror:-http://deb.debian.org/debian/}

root=$repo/build/debian-$release
rm -rf "$root"
mkdir -p "$(dirname "$root")"
echo "== a fresh Debian $release root from $mirror"
start=$SECONDS
mmdebstrap --variant=minbase --include=ca-certificates "$release" "$root" "$mirror"
cp --dereference /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q --no-hardlinks "$repo" "$root/root/lumipad"
echo "== the root is ready after $((SECONDS - start)) s; the test command runs in it"

unshare --mount --pid --fork --kill-child --propagation private bash -euc '
  root=$1
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    CI="${CI:-}" bash -c "cd /root/lumipad && scripts/test.sh"
' test-on-debian "$root"

echo "== Debian $release: the test command passed; in all $((SECONDS - start)) s"
rm -rf "$root"
