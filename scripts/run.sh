#!/usr/bin/env bash
# Installs what is missing, builds, and starts the virtual instrument on
# 127.0.0.1:30010 and the program connected to it over UDP. Tick
# "自动刷新波形" on the oscilloscope page to see live waves. The instrument
# stops when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)" --target vantrel vantrel-sim

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display; start it from a desktop session (or under xvfb-run)" >&2
  exit 1
fi

sim_log=$(mktemp)
build/sim/vantrel-sim --udp 127.0.0.1:30010 >"$sim_log" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -f "$sim_log"' EXIT
for _ in $(seq 50); do
  grep -q '^ready udp' "$sim_log" && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    cat "$sim_log" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q '^ready udp' "$sim_log" || { echo "run.sh: vantrel-sim did not start" >&2; exit 1; }

# The program's own settings, next to its executable: the network interface
# and the instrument's address. Every other key stays as the file has it.
ini=build/app/app.ini
touch "$ini"
awk '
  function put_missing() {
    if (!ci) print "CommInterface=0"
    if (!ip) print "IPAddr=127.0.0.1"
    ci = ip = 1
  }
  /^\[/ {
    if (in_main) put_missing()
    in_main = ($0 == "[Main]")
    if (in_main) seen = 1
    print
    next
  }
  in_main && /^CommInterface[ \t]*=/ { print "CommInterface=0"; ci = 1; next }
  in_main && /^IPAddr[ \t]*=/ { print "IPAddr=127.0.0.1"; ip = 1; next }
  { print }
  END {
    if (in_main) put_missing()
    else if (!seen) { print "[Main]"; put_missing() }
  }
' "$ini" >"$ini.new"
mv "$ini.new" "$ini"

build/app/vantrel
