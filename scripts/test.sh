#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test; then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threaded tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Now that everything is there, a second set-up must install nothing: apt-get
# and sudo are replaced by commands that fail, so calling either fails here.
no_install=$(mktemp -d)
trap 'rm -rf "$no_install"' EXIT
for cmd in apt-get sudo; do
  printf '#!/bin/sh\necho "setup.sh called %s on a machine that has every package" >&2\nexit 1\n' \
    "$cmd" >"$no_install/$cmd"
  chmod +x "$no_install/$cmd"
done
PATH="$no_install:$PATH" bash scripts/setup.sh
echo "setup.sh: a second run installed nothing"

# Every C++ file as .clang-format has it.
bash scripts/format.sh --check

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

# --- AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite ---------
# Window tests included (offscreen); leaks are checked at every process's exit.
# The scan's 100 ms answer window is no test of a sanitized program (-LE timing).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON \
  -DVANTREL_SANITIZE=address -DVANTREL_BENCH=OFF
cmake --build build-asan -j"$jobs"
bash scripts/sanitized_ctest.sh address build-asan -LE timing -j"$jobs" --timeout 300

# --- ThreadSanitizer: the threaded tests ------------------------------------
# The link's hand-over between threads must be free of data races: the core
# link tests, the sequencer and the link against vantrel-sim, the command line
# (which runs the link thread) and the program against vantrel-sim. The
# simulator and the command line the tests start are the instrumented builds.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON \
  -DVANTREL_SANITIZE=thread -DVANTREL_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target core_tests sim_link_tests cli_sim_tests \
  cli_upgrade_tests cli_outputs_calib_tests cli_capture_junk_tests cli_measure_tests cli_record_tests \
  station_tests cli_station_tests \
  gui_program_sim_test gui_outputs_sim_test gui_measure_sim_test gui_file_sim_test \
  gui_upgrade_page_test gui_calib_sim_test gui_station_sim_test gui_station_line_sim_test
bash scripts/sanitized_ctest.sh thread build-tsan -L 'core|threaded' -j"$jobs" --timeout 300

# --- Fuzz targets --------------------------------------------------------------
# Every parser's libFuzzer target for a few seconds, from its seed corpus, in a
# clang build of their own (only the fuzz targets are built there).
# scripts/fuzz-long.sh runs them for 10 million inputs each.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_WERROR=ON -DVANTREL_FUZZ=ON
cmake --build build-fuzz -j"$jobs" --target fuzz_targets
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j"$jobs" --timeout 300
# --- end of fuzz targets -------------------------------------------------------
