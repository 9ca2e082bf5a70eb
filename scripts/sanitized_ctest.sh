#!/usr/bin/env bash
# Runs ctest in a sanitizer build and fails on any sanitizer report.
#   scripts/sanitized_ctest.sh address|thread BUILD_DIR [ctest arguments...]
# Every process writes its reports to a file under BUILD_DIR/sanitizer-logs,
# so a report from a child process (vantrel-sim, vantrel-cli) that a test
# started and whose output it never shows still fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

kind=$1
build=$2
shift 2

logs="$(realpath -m "$build")/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"

case "$kind" in
  address)
    export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 check_initialization_order=1 strict_init_order=1 detect_stack_use_after_return=1 log_path=$logs/asan"
    export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 log_path=$logs/ubsan"
    ;;
  thread)
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/tests/tsan.supp log_path=$logs/tsan"
    ;;
  *)
    echo "unknown sanitizer: $kind (address or thread)" >&2
    exit 2
    ;;
esac

rc=0
ctest --test-dir "$build" --output-on-failure "$@" || rc=$?

found=0
for f in "$logs"/*; do
  [ -e "$f" ] || continue
  found=1
  echo "=== sanitizer report: $f" >&2
  cat "$f" >&2
done
if [ "$found" -ne 0 ]; then
  echo "$kind sanitizer reported problems (see above)" >&2
  exit 1
fi
exit "$rc"
