#!/usr/bin/env bash
# Installs a build into a scratch folder and checks what a desktop and a
# user find there: the three executables, the desktop entry and metainfo as
# their validators read them, the icon in every size, every translation the
# build made, and manual pages that man formats without a warning.
#
# Usage: packaging/check-install.sh BUILD_DIR
set -euo pipefail
build=$1
app_id=example.vantrel.Vantrel
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
need() {  # PATH...
  local f
  for f in "$@"; do
    [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; fail=1; }
  done
}
need bin/vantrel bin/vantrel-cli bin/vantrel-sim \
  "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$app_id.svg" \
  share/man/man1/vantrel.1.gz share/man/man1/vantrel-cli.1.gz share/man/man1/vantrel-sim.1.gz \
  share/doc/vantrel/copyright share/doc/vantrel/changelog.gz
for size in 16 32 48 64 128 256; do
  need "share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
# Where the program looks for them, beside bin/.
translations=("$build"/translations/*.qm)
[ -e "${translations[0]}" ] || { echo "the build made no translation" >&2; fail=1; }
for qm in "${translations[@]}"; do
  need "share/vantrel/translations/$(basename "$qm")"
done
[ "$fail" -eq 0 ] || exit 1

desktop-file-validate "$prefix/share/applications/$app_id.desktop"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$app_id.metainfo.xml" >/dev/null
# The entry starts what is installed, by the name on the PATH, and shows the icon installed.
grep -qx 'Exec=vantrel' "$prefix/share/applications/$app_id.desktop"
grep -qx "Icon=$app_id" "$prefix/share/applications/$app_id.desktop"

for page in "$prefix"/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$name(1): $warnings" >&2; exit 1; }
  text=$(zcat "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 man -l - 2>/dev/null)
  [[ $text == *"NAME"*"$name - "*"SYNOPSIS"* ]] || { echo "$name(1): no name or synopsis" >&2; exit 1; }
done
# The pages made from --help carry its options.
cli=$(zcat "$prefix/share/man/man1/vantrel-cli.1.gz" | LC_ALL=C.UTF-8 MANWIDTH=80 man -l - 2>/dev/null)
[[ $cli == *"--serial PATH"*"upgrade FILE [--batch N]"* ]] || { echo "vantrel-cli(1): no options" >&2; exit 1; }
sim=$(zcat "$prefix/share/man/man1/vantrel-sim.1.gz" | LC_ALL=C.UTF-8 MANWIDTH=80 man -l - 2>/dev/null)
[[ $sim == *"--serial-link <PATH>"* ]] || { echo "vantrel-sim(1): no options" >&2; exit 1; }
echo "install: every file in place and valid"
