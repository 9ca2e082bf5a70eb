#!/usr/bin/env bash
# Takes the pictures in docs/ again: the main window at its start size on a
# 1366x768 desktop, one picture per page and per view beside the chart, and
# the calibration window, with the program connected to a virtual instrument
# on 127.0.0.1:PORT (default 31990); then the oscilloscope page once more in
# English (screenshot-scope-en.png).
#
#   scripts/screenshots.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja
fi
cmake --build build -j4 --target gui_screenshot
xvfb-run -a -s "-screen 0 1366x768x24" build/bench/gui/gui_screenshot docs "${1:-31990}"
xvfb-run -a -s "-screen 0 1366x768x24" build/bench/gui/gui_screenshot docs "${1:-31990}" en
