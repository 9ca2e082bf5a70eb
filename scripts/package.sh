#!/usr/bin/env bash
# Builds the Debian package vantrel_<version>_<arch>.deb with CPack in
# build-package/ and checks it with lintian, which must report no error.
#
# Usage: scripts/package.sh   (prints the package's path last)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if ! dpkg-query -W -f='${Status}' lintian 2>/dev/null | grep -q "install ok installed"; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends lintian
fi

jobs=${JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON \
  -DVANTREL_BENCH=OFF -DVANTREL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}"
cmake --build build-package -j"$jobs"
rm -f build-package/vantrel_*.deb
(cd build-package && cpack -G DEB)
deb=$(ls build-package/vantrel_*.deb)

# The files a desktop reads, as its tools read them.
desktop-file-validate packaging/example.vantrel.Vantrel.desktop
appstreamcli validate --no-net packaging/example.vantrel.Vantrel.metainfo.xml

# Errors fail the package; warnings are shown.
lintian --fail-on error --info "$deb"
echo "$deb"
