#!/usr/bin/env bash
# Installs every Debian 12 package the build, the program and the tests need.
# Safe to run again: it only installs what is missing, and on a machine that
# has every package it calls neither apt-get nor sudo. The names are real
# package names, not names another package provides, since dpkg only ever
# reports real ones installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev libqt6opengl6-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libqcustomplot-dev liblua5.4-dev libsimpleini-dev libfftw3-dev libtomlplusplus-dev
  libqt6sql6-sqlite libqt6sql6-psql postgresql-15
  libgtest-dev libgmock-dev
  xvfb xauth mbpoll python3-pymodbus python3-serial python3-serial-asyncio socat iproute2
  fonts-wqy-microhei
  clang libclang-rt-14-dev
  help2man man-db desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
