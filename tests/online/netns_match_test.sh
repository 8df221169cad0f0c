#!/usr/bin/env bash
# A whole online match between two headless zepras in network namespaces
# made here: each namespace has a tap on a vde_switch of its own, the two
# switches joined by vde's wirefilter with DELAY_MS of delay each way, and
# nftables in each namespace dropping LOSS_PERCENT of the game's packets as
# they come in (a drop on the way out would be an error for the sender, not
# a loss on the line). The two traces must be the same. Everything made here is
# undone on the way out; the only addresses are 10.77.x.1/2 inside the two
# namespaces.
#
#   netns_match_test.sh ZEPRA SCRIPTS_FOLDER [DELAY_MS] [LOSS_PERCENT] [RELAY]
#
# With RELAY (the zepra-relay program) the two meet through it instead: the
# relay runs in the joiner's namespace, so the host's leg to it crosses the
# delay and the loss (of TCP segments then, as well as UDP packets), and the
# host's match code, printed on standard error, is the joiner's --join.
#
# Needs root (CI has it). Elsewhere it skips (status 77) saying why; with
# CI=true it fails instead, so the test can never pass unrun there.
set -euo pipefail
zepra=$1
scripts=$2
delay=${3:-80}
loss=${4:-10}
relay=${5:-}

skip() {
  if [ "${CI:-}" = "true" ]; then
    echo "netns test: cannot run under CI: $*" >&2
    exit 1
  fi
  echo "netns test: skipped: $*" >&2
  exit 77
}
[ "$(id -u)" = 0 ] || skip "needs root to make network namespaces"
for tool in ip vde_switch wirefilter nft; do
  command -v "$tool" >/dev/null || skip "needs $tool (Debian packages iproute2, vde2, nftables)"
done
[ -c /dev/net/tun ] || skip "needs /dev/net/tun"

tag=$$
subnet=$(( tag % 200 + 20 ))
work=$(mktemp -d)
ns_a=zepra-a-$tag
ns_b=zepra-b-$tag
cleanup() {
  for pidfile in "$work"/*.pid; do
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  done
  ip netns del "$ns_a" 2>/dev/null || true
  ip netns del "$ns_b" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$ns_a" || skip "cannot make a network namespace"
ip netns add "$ns_b"
for side in a b; do
  ns=zepra-$side-$tag
  ip netns exec "$ns" vde_switch -d -s "$work/switch-$side" -p "$work/switch-$side.pid" \
    -t "tap-$side" >/dev/null
done
# vde_switch -d returns before the tap is there.
for _ in $(seq 50); do
  ip -n "$ns_a" link show tap-a >/dev/null 2>&1 && ip -n "$ns_b" link show tap-b >/dev/null 2>&1 &&
    break
  sleep 0.1
done
wirefilter --daemon --pidfile "$work/wire.pid" -v "$work/switch-a:$work/switch-b" -d "$delay"
ip -n "$ns_a" addr add "10.77.$subnet.1/24" dev tap-a
ip -n "$ns_b" addr add "10.77.$subnet.2/24" dev tap-b
for side in a b; do
  ns=zepra-$side-$tag
  ip -n "$ns" link set lo up
  ip -n "$ns" link set "tap-$side" up
done
if [ "$loss" -gt 0 ]; then
  for side in a b; do
    ip netns exec "zepra-$side-$tag" nft -f - <<NFT
add table inet zepra_loss
add chain inet zepra_loss in { type filter hook input priority 0; policy accept; }
add rule inet zepra_loss in iifname "tap-$side" meta l4proto { udp, tcp } numgen random mod 100 < $loss drop
NFT
  done
fi

mkdir -p "$work/host" "$work/join"
start=$(date +%s)
if [ -z "$relay" ]; then
  host_place=(--host "10.77.$subnet.1:7531")
else
  url=ws://10.77.$subnet.2:7532
  ip netns exec "$ns_b" "$relay" --listen "10.77.$subnet.2:7532" 2>"$work/relay.err" &
  echo $! >"$work/relay.pid"
  for _ in $(seq 100); do
    grep -q 'listening on' "$work/relay.err" && break
    sleep 0.05
  done
  host_place=(--host --relay "$url")
fi
(cd "$work/host" && exec ip netns exec "$ns_a" timeout 300 "$zepra" --headless "$scripts/host.txt" \
  "${host_place[@]}" --trace trace.jsonl --record match.txt) 2>"$work/host.err" &
host_pid=$!
if [ -z "$relay" ]; then
  join_place=(--join "10.77.$subnet.1:7531")
else
  code=
  for _ in $(seq 200); do
    code=$(sed -n 's/^match code: //p' "$work/host.err")
    [ -n "$code" ] && break
    sleep 0.05
  done
  [ -n "$code" ] || { echo "netns test: the host printed no match code" >&2; cat "$work/host.err" >&2; exit 1; }
  join_place=(--join "$code" --relay "$url")
fi
(cd "$work/join" && exec ip netns exec "$ns_b" timeout 300 "$zepra" --headless "$scripts/join.txt" \
  "${join_place[@]}" --trace trace.jsonl --record match.txt) 2>"$work/join.err" &
join_pid=$!
status=0
wait "$join_pid" || { echo "netns test: the joiner ended with $?" >&2; status=1; }
wait "$host_pid" || { echo "netns test: the host ended with $?" >&2; status=1; }
cat "$work/host.err" "$work/join.err" >&2
if ! cmp -s "$work/host/trace.jsonl" "$work/join/trace.jsonl"; then
  echo "netns test: the two traces differ" >&2
  status=1
fi
grep -q 'IS THE WINNER' "$work/host/trace.jsonl" ||
  { echo "netns test: the match did not reach its end" >&2; status=1; }
echo "netns test: a whole match${relay:+ through a relay} with ${delay} ms each way and ${loss}% loss took" \
  "$(( $(date +%s) - start )) s; traces $(wc -l <"$work/host/trace.jsonl") lines, the same: $([ $status = 0 ] && echo yes || echo no)"
exit $status
