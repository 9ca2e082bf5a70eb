#!/usr/bin/env bash
# Installs the Debian package in a fresh Debian 12 chroot (debootstrap) as a
# user would, with "apt install ./vantrel_*.deb", and checks the installed
# programs there: vantrel-cli --help, man vantrel-cli, vantrel-cli against
# vantrel-sim, the desktop program started from its installed path under
# Xvfb talking to vantrel-sim, and the message for a serial port the account
# may not open. Only the package installation reaches the network; the
# checks run in a network namespace with nothing but loopback.
#
# Usage (as root): scripts/package-chroot-test.sh [CHROOT_DIR]
#   CHROOT_DIR defaults to /var/tmp/vantrel-package-check; it is made with
#   debootstrap when it holds no system yet (delete it for a fresh one).
#   The package is built first by scripts/package.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" -eq 0 ] || { echo "package-chroot-test.sh: run as root" >&2; exit 2; }
root=${1:-/var/tmp/vantrel-package-check}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

deb=$(bash scripts/package.sh | tail -n 1)
[ -f "$deb" ] || { echo "package-chroot-test.sh: no package built" >&2; exit 1; }

if [ ! -x "$root/bin/bash" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
  debootstrap --variant=minbase bookworm "$root" "$mirror"
fi

# shellcheck source=scripts/chroot-mounts.sh
source scripts/chroot-mounts.sh
chroot_mount_system
chroot_mount /tmp -t tmpfs tmpfs

cp "$deb" "$root/tmp/"
clean_env=(/usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
  DEBIAN_FRONTEND=noninteractive)

# With the network: the package as a user installs it, its dependencies
# pulled from the mirror, and the tools of the checks below.
chroot "$root" "${clean_env[@]}" bash -euo pipefail -c '
  apt-get update -qq
  cd /tmp && apt-get install -y -qq "./'"$(basename "$deb")"'"
  apt-get install -y -qq --no-install-recommends xvfb xauth man-db
  id tester >/dev/null 2>&1 || useradd --create-home tester
'

# Without it: the checks, as the user "tester" (not in the group dialout).
unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh \
  chroot "$root" "${clean_env[@]}" bash -euo pipefail -c '
  as_user() { runuser -u tester -- env HOME=/home/tester "$@"; }
  check() { echo "check: $*"; }

  check "vantrel-cli --help"
  as_user vantrel-cli --help | grep -q "^Usage: vantrel-cli"

  check "man vantrel-cli"
  page=$(as_user env MANPAGER=cat MANWIDTH=80 man vantrel-cli 2>&1)
  grep -q "^NAME" <<<"$page" && grep -q -- "--serial PATH" <<<"$page"
  as_user env MANPAGER=cat man vantrel-sim | grep -q -- "--serial-link"
  as_user env MANPAGER=cat man vantrel | grep -q "desktop companion"

  log=/tmp/sim-requests.log
  as_user vantrel-sim --udp 127.0.0.1:30010 --log "$log" >/tmp/sim.out 2>&1 &
  sim=$!
  trap "kill $sim 2>/dev/null || true" EXIT
  for _ in $(seq 100); do grep -q "ready udp" /tmp/sim.out && break; sleep 0.1; done
  grep -q "ready udp" /tmp/sim.out

  check "vantrel-cli meters from vantrel-sim"
  as_user vantrel-cli --udp 127.0.0.1:30010 meters | grep -q .

  check "vantrel from /usr/bin under Xvfb, talking to vantrel-sim"
  [ "$(command -v vantrel)" = /usr/bin/vantrel ]
  mkdir -p /home/tester/.config/Vantrel
  printf "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n" >/home/tester/.config/Vantrel/app.ini
  chown -R tester: /home/tester/.config
  before=$(wc -l <"$log")
  as_user xvfb-run -a -s "-screen 0 1366x768x24" /usr/bin/vantrel >/tmp/vantrel.out 2>&1 &
  gui=$!
  # Its start-up writes the input ranges: the simulator logs the requests.
  for _ in $(seq 300); do [ "$(wc -l <"$log")" -gt "$before" ] && break; sleep 0.1; done
  kill $gui 2>/dev/null || true
  wait $gui 2>/dev/null || true
  [ "$(wc -l <"$log")" -gt "$before" ] || { cat /tmp/vantrel.out; exit 1; }

  check "a serial port the account may not open"
  install -m 0660 -o root -g dialout /dev/null /tmp/ttyRefused
  out=$(as_user vantrel-cli --serial /tmp/ttyRefused meters 2>&1 || true)
  echo "  $out"
  grep -q "sudo usermod -aG dialout tester" <<<"$out"
  echo "package-chroot-test.sh: every check passed"
'
