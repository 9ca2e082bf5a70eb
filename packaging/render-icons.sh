#!/usr/bin/env bash
# Renders the icon's PNG sizes from its SVG (Debian librsvg2-bin). Run after
# changing icons/vantrel.svg and commit the PNGs with it.
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" vantrel.svg --output "vantrel-$size.png"
done
