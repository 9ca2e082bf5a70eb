# Sourced by the scripts that run something in a Debian chroot: the kernel's
# file systems and the machine's devices mounted into "$root", and unmounted
# again when the script exits. The caller sets "root" before sourcing.
# shellcheck shell=bash

chroot_mounted=()
# shellcheck disable=SC2317  # run by the EXIT trap
chroot_unmount_all() {
  local i
  for ((i = ${#chroot_mounted[@]} - 1; i >= 0; i--)); do
    umount -R -l "${chroot_mounted[i]}" 2>/dev/null || true
  done
}
trap chroot_unmount_all EXIT

chroot_mount() {  # TARGET MOUNT-ARGUMENTS...
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  chroot_mounted+=("$target")
}

# /proc, /sys, the devices (the pseudo-terminals among them, with nothing the
# chroot does to them carried back) and an empty /run.
chroot_mount_system() {
  chroot_mount /proc -t proc proc
  chroot_mount /sys -t sysfs sys
  chroot_mount /dev --rbind /dev
  mount --make-rslave "$root/dev"
  chroot_mount /run -t tmpfs tmpfs
}
