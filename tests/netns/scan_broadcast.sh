#!/usr/bin/env bash
# A device scan with a real 255.255.255.255 broadcast, which is only safe on a
# network of our own: three host namespaces joined by a bridge in a fourth,
# none of them linked to the machine's own network. Two vantrel-sim answer,
# vantrel-cli scans from the third host, and both instruments must be listed.
#
# Usage: scan_broadcast.sh VANTREL_SIM VANTREL_CLI
# Exit status: 0 passed, 1 failed, 77 skipped (no way to make namespaces here).
set -euo pipefail

readonly kSkipped=77
readonly kSubnet=10.77.231   # hosts .1 and .2 run a simulator, .3 scans
readonly kPort=30010
readonly kScanAttempts=3

sim_bin=${1:?usage: scan_broadcast.sh VANTREL_SIM VANTREL_CLI}
cli_bin=${2:?usage: scan_broadcast.sh VANTREL_SIM VANTREL_CLI}

# The PID keeps parallel runs apart; the random part keeps a run apart from a
# namespace left behind by a killed run that had the same PID.
prefix="vtlscan-$$-$RANDOM"
bridge_ns="$prefix-br"
hosts=("$prefix-h1" "$prefix-h2" "$prefix-h3")
made=()  # namespaces to delete
sims=()  # simulator process ids
work=""  # made once the test runs in its own mount namespace

# shellcheck disable=SC2317  # run by the EXIT trap
teardown() {
    local pid ns
    # Each simulator runs under timeout -k, so it is gone within seconds of
    # SIGTERM even if it ignores it.
    for pid in "${sims[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${sims[@]}"; do wait "$pid" 2>/dev/null || true; done
    for ns in "${made[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
    [ -z "$work" ] || rm -rf "$work"
}
trap teardown EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

skip() {
    echo "SKIP: $* (the broadcast scan needs root and network namespaces)"
    exit "$kSkipped"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs one step of building the network; a refusal means this machine cannot
# give us namespaces, which is a skip and not a fault of the program.
setup() {
    local err
    if ! err=$("$@" 2>&1); then
        skip "'$*' was refused: ${err:-no message}"
    fi
}

[ "$(id -u)" -eq 0 ] || skip "not running as root"
command -v ip >/dev/null || skip "no 'ip' command (iproute2)"
command -v unshare >/dev/null || skip "no 'unshare' command"

# 'ip netns add' mounts /run/netns and a file per namespace. In a mount
# namespace of the test's own, with nothing propagated back, those mounts go
# with the test instead of staying on the machine.
if [ -z "${VANTREL_NETNS_OWN_MOUNTS:-}" ]; then
    setup unshare --mount --propagation private true
    VANTREL_NETNS_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
work=$(mktemp -d)
setup unshare --net true

make_ns() {
    setup ip netns add "$1"
    made+=("$1")
    setup ip netns exec "$1" true
    setup ip -n "$1" link set lo up
}

make_ns "$bridge_ns"
setup ip -n "$bridge_ns" link add br0 type bridge
setup ip -n "$bridge_ns" link set br0 up
for i in 1 2 3; do
    ns=${hosts[i - 1]}
    make_ns "$ns"
    # Both ends are made inside our namespaces: nothing appears in the
    # machine's own, and no names there can clash.
    setup ip -n "$bridge_ns" link add "v$i" type veth peer name eth0 netns "$ns"
    setup ip -n "$bridge_ns" link set "v$i" master br0 up
    setup ip -n "$ns" addr add "$kSubnet.$i/24" dev eth0
    setup ip -n "$ns" link set eth0 up
    # Without a route for it, a send to 255.255.255.255 fails with ENETUNREACH.
    setup ip -n "$ns" route add default dev eth0
done

# A link is up only once the kernel's link watcher has dealt with it, which can
# lag behind 'ip' on a busy machine (other runs making and removing
# namespaces); until then it drops what is sent (qdisc noop) and a bridge port
# forwards nothing. The scan waits for all six ends.
link_ready() {
    local state
    state=$(ip -n "$1" -d -o link show dev "$2" 2>/dev/null) || return 1
    [[ $state == *" state UP "* && $state != *"qdisc noop"* ]] || return 1
    [ "$1" != "$bridge_ns" ] || [[ $state == *"bridge_slave state forwarding"* ]]
}
links_ready() {
    local i
    for i in 1 2 3; do
        link_ready "${hosts[i - 1]}" eth0 && link_ready "$bridge_ns" "v$i" || return 1
    done
}
deadline=$((SECONDS + 10))
until links_ready; do
    if ((SECONDS >= deadline)); then
        fail "the links did not come up within 10 s:
$(for ns in "${made[@]}"; do ip -n "$ns" -br link show; done)"
    fi
    sleep 0.02
done

# Starts a simulator on host $1 and waits for its ready line.
start_sim() {
    local i=$1 mac=$2 out="$work/sim$1.out" fd line
    mkfifo "$out"
    ip netns exec "${hosts[i - 1]}" timeout -k 5 120 "$sim_bin" \
        --udp "$kSubnet.$i:$kPort" --ip "$kSubnet.$i" --mac "$mac" --seed "$i" \
        --log "$work/sim$i.log" \
        >"$out" 2>"$work/sim$i.err" &
    sims+=("$!")
    # The read end stays open until the script ends, so the simulator never
    # writes into a closed pipe.
    exec {fd}<"$out"
    if ! read -r -t 10 -u "$fd" line || [ "$line" != "ready udp $kSubnet.$i:$kPort" ]; then
        fail "simulator $i did not get ready (said '${line:-}'): $(cat "$work/sim$i.err")"
    fi
    # A simulator that cannot bind 255.255.255.255 says so and runs on; it
    # would then never see the scan.
    if [ -s "$work/sim$i.err" ]; then
        fail "simulator $i: $(cat "$work/sim$i.err")"
    fi
}

readonly kMac1=02-56-54-E7-00-01
readonly kMac2=02-56-54-E7-00-02
start_sim 1 "$kMac1"
start_sim 2 "$kMac2"

# The link takes answers from every sender only in its 100 ms scan window; on
# a busy machine a simulator can miss it, so a scan is tried a few times.
# Each try must list both instruments by itself.
listed() {
    grep -c -E "^MAC = $1,IP = ${2//./\\.},HardVer = [0-9A-F]{4},SoftVer = [0-9A-F]{4}$" \
        <<<"$3" || true
}
for attempt in $(seq 1 "$kScanAttempts"); do
    status=0
    out=$(ip netns exec "${hosts[2]}" timeout -k 5 10 "$cli_bin" --udp "$kSubnet.1:$kPort" \
        scan --broadcast 255.255.255.255 --wait 500 2>"$work/cli.err") || status=$?
    lines=$(grep -c . <<<"$out" || true)
    if [ "$status" -eq 0 ] && [ "$lines" -eq 2 ] &&
        [ "$(listed "$kMac1" "$kSubnet.1" "$out")" -eq 1 ] &&
        [ "$(listed "$kMac2" "$kSubnet.2" "$out")" -eq 1 ]; then
        echo "both instruments listed (scan $attempt of $kScanAttempts):"
        echo "$out"
        exit 0
    fi
    echo "scan $attempt: exit $status, stdout:" >&2
    echo "$out" >&2
    echo "stderr: $(cat "$work/cli.err")" >&2
    # Whether the broadcast reached each simulator: one line per request.
    for i in 1 2; do echo "simulator $i got: $(cat "$work/sim$i.log")" >&2; done
done
fail "no scan to 255.255.255.255 listed both instruments"
