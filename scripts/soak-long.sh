#!/usr/bin/env bash
# Runs the fault soak long, both transports at once, and prints each one's
# figures (cycles, faults, captures shown, writes kept, memory growth).
#   scripts/soak-long.sh [seconds per transport]   (default 3600)
# Builds the plain build first. Exits non-zero when either run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-3600}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)" --target soak_tests vantrel-sim
mkdir -p build/soak-long
status=0
pids=()
for transport in Udp PtyInPieces; do
  VANTREL_SOAK_SECONDS=$seconds build/tests/soak/soak_tests \
    --gtest_filter="*/Soak.*/$transport" >"build/soak-long/$transport.txt" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
for transport in Udp PtyInPieces; do
  echo "== $transport"
  grep -E '^[a-z_]+: |FAILED|Failure' "build/soak-long/$transport.txt" || true
done
exit $status
