#!/usr/bin/env bash
# Runs the test command as on a fresh Debian 12 machine: in a minimal chroot
# made with debootstrap, from a clean clone of this repository's HEAD. Only
# the package installation reaches the network; the tests themselves run in
# a network namespace of their own with nothing but loopback, and the chroot
# has no hosts file, so no host name resolves there.
#
# Usage (as root): scripts/fresh-machine-test.sh [CHROOT_DIR]
#   CHROOT_DIR defaults to /var/tmp/vantrel-fresh; an existing chroot there is
#   used again as it is (delete it for a really fresh run).
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" -eq 0 ] || { echo "fresh-machine-test.sh: run as root" >&2; exit 2; }
root=${1:-/var/tmp/vantrel-fresh}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [ ! -x "$root/bin/bash" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
  debootstrap --variant=minbase bookworm "$root" "$mirror"
fi
rm -f "$root/etc/hosts"

# shellcheck source=scripts/chroot-mounts.sh
source scripts/chroot-mounts.sh
chroot_mount_system

work=/build/vantrel
rm -rf "$root$work"
mkdir -p "$root/build"
git clone -q . "$root$work"

clean_env=(/usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 CI=true)
# With the network: the packages (the one step that may download).
chroot "$root" "${clean_env[@]}" bash -c "cd $work && bash scripts/setup.sh"
# Without it: the whole test command, whose own set-up must now install nothing.
unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh \
  chroot "$root" "${clean_env[@]}" bash -c "cd $work && bash .ci/run"
