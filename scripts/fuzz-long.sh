#!/usr/bin/env bash
# Runs every libFuzzer target long: 10 million inputs each by default, all
# at once, one job per core (targets beyond the core count wait for a free
# one). Builds build-fuzz first. Prints each target's inputs run, executions
# per second and findings; exits non-zero when any target found something.
#   scripts/fuzz-long.sh [runs [max-seconds [workers]]]   e.g. scripts/fuzz-long.sh 100000 60
# max-seconds (default none) stops a slow target early; its runs show it.
# workers (default 1) splits each target's runs over that many processes
# sharing one corpus, for the slow targets; exec/s is then their sum.
# FUZZ_TARGETS="fuzz_a fuzz_b" picks targets (default: all).
# Reproducers (crash-*, timeout-*, leak-*) are kept in build-fuzz/long/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10000000}
max_seconds=${2:-0}
workers=${3:-1}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_WERROR=ON -DVANTREL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_targets

bin=build-fuzz/tests/fuzz
targets=${FUZZ_TARGETS:-$(cd tests/fuzz && ls -d corpus/*/ | xargs -n1 basename)}
run_one() {
  local target=$1 out=build-fuzz/long/$1
  mkdir -p "$out/corpus"
  local here=$PWD options=(-runs=$((runs / workers)) -max_total_time="$max_seconds" -timeout=10
    -print_final_stats=1 -artifact_prefix=./)
  rm -f "$out"/fuzz-*.log
  ((workers > 1)) && options+=(-jobs="$workers" -workers="$workers")
  [[ $target == fuzz_lua_sandbox ]] && options+=(-dict="$here/tests/fuzz/lua.dict")
  local start=$SECONDS rc=0
  (cd "$out" && "$here/$bin/$target" "${options[@]}" corpus "$here/tests/fuzz/corpus/$target") \
    >"$out/log.txt" 2>&1 || rc=$?
  local done_runs exec_s findings
  # With several workers each one logs to fuzz-N.log; their figures add up.
  local logs=("$out/log.txt")
  ((workers > 1)) && logs=("$out"/fuzz-*.log)
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${logs[@]}" |
    awk '{ s += $1 } END { print s + 0 }')
  local seconds=$((SECONDS - start))
  # libFuzzer's own figure counts whole seconds only; a short run gets ours.
  exec_s=$(sed -n 's/^stat::average_exec_per_sec: *//p' "${logs[@]}" |
    awk '{ s += $1 } END { print s + 0 }')
  [[ ${exec_s:-0} -eq 0 ]] && exec_s=$((${done_runs:-0} / (seconds > 0 ? seconds : 1)))
  findings=$(find "$out" -maxdepth 1 \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' \
    -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  [[ $rc -ne 0 && $findings -eq 0 ]] && findings="exit $rc"
  printf '%-22s runs: %-10s exec/s: %-8s seconds: %-6s findings: %s\n' \
    "$target" "${done_runs:-?}" "$exec_s" "$seconds" "$findings"
  [[ $rc -eq 0 ]]
}
export -f run_one
export bin runs max_seconds workers

echo "fuzzing ${runs} inputs per target in ${workers} worker(s), ${jobs} at a time"
status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1
exit $status
