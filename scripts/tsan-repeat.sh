#!/usr/bin/env bash
# Builds the core tests under ThreadSanitizer (build-tsan, as scripts/test.sh
# does) and runs them again and again until one fails, at most 30 times.
# Not part of CI: it proves the threaded tests are steady under the sanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=${1:-30}
jobs=$(nproc)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON \
  -DVANTREL_SANITIZE=thread
cmake --build build-tsan -j"$jobs" --target core_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan -L core --output-on-failure -j"$jobs" --timeout 300 \
  --repeat until-fail:"$repeats"
