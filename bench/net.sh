#!/usr/bin/env bash
# The network object's speed between real processes over loopback: a logo-run relay server in
# its window mode (offscreen) and clients written outside the project (tests/net/netpeer.py,
# plain sockets), a fresh server for every run. Each figure is the median of RUNS runs, with
# the smallest and largest beside it; the wall clock is the clients' own, from their first
# send to what they wait for.
#   deliver  10,000 words from 10 clients to the server's own object, whose onReceive counts
#            them, in order, one handler after another (goal: under 2 s)
#   relay    100,000 words from one client to another through the server, not to its object
#            (goal: over 20,000 words a second)
#   hello    a new client's welcome while the server's object is 3,000 words behind, its
#            handler slow (no goal: the relay's own work does not wait for the object)
#   round    round trips between two logo-run programs: the client sends a word and waits
#            (waituntil) for the server's echo (onReceive [send sender message]), 2,000 times
#            (goal: over 5,000 a second)
#
# A case whose every run waited in vain (30 s for an answer) shows "none".
#
#   bench/net.sh [LOGO_RUN] [RUNS]      (defaults: build/src/app/logo-run, 5)
set -u
here=$(cd "$(dirname "$0")" && pwd)
run=${1:-$here/../build/src/app/logo-run}
runs=${2:-5}
peer=$here/../tests/net/netpeer.py
if [ ! -x "$run" ]; then
  echo "net.sh: no logo-run at $run (build first, or name it)" >&2
  exit 2
fi
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT

deliver_server='make "got 0
new "net [name s style server port 0 nickName hub onReceive [make "got :got + 1 if :got = 10000 [send sender "done]]]
ask "s [connect]
print (list "port ask "s [port])
waituntil [:got = 10000]
waituntil [(count ask "s [users]) = 1]'
relay_server='new "net [name s style server port 0 nickName hub]
ask "s [connect]
print (list "port ask "s [port])
waituntil [(count ask "s [users]) = 3]
waituntil [(count ask "s [users]) = 1]'
hello_server='make "got 0
new "net [name s style server port 0 nickName hub onReceive [repeat 2000 [make "x 1] make "got :got + 1]]
ask "s [connect]
print (list "port ask "s [port])
waituntil [:got = 3000]'

# one SERVER_TEXT COMMAND ARGS...: starts the server, runs the peer's command on its port with
# the arguments; the peer's first output word in $figure.
one() {
  local text=$1 command=$2
  shift 2
  local out=$work/server.out
  rm -f "$out"
  "$run" --window --timeout 120 -e "$text" >"$out" 2>&1 &
  local server=$!
  local port=
  for _ in $(seq 200); do
    port=$(sed -n 's/^port //p' "$out" 2>/dev/null)
    [ -n "$port" ] && break
    sleep 0.05
  done
  # A peer that waits in vain (30 s for any answer) gives no figure.
  figure=$(timeout 120 python3 "$peer" "$command" "$port" "$@" 2>/dev/null | head -1)
  wait "$server" 2>/dev/null
  figure=${figure%% *}
}

echo_server='new "net [name s style server port 0 nickName hub onReceive [send sender message]]
ask "s [connect]
print (list "port ask "s [port])
waituntil [(count ask "s [users]) = 2]
waituntil [(count ask "s [users]) = 1]'

# round N: the round trips a second between a logo-run client and an echoing server, in $figure.
round() {
  local n=$1 out=$work/server.out
  rm -f "$out"
  "$run" --window --timeout 120 -e "$echo_server" >"$out" 2>&1 &
  local server=$! port=
  for _ in $(seq 200); do
    port=$(sed -n 's/^port //p' "$out" 2>/dev/null)
    [ -n "$port" ] && break
    sleep 0.05
  done
  figure=$("$run" --window --timeout 120 -e "make \"got 0
new \"net [name c style client server 127.0.0.1 port $port nickName cli onReceive [make \"got message]]
ask \"c [connect]
waituntil [ask \"c [connected?]]
resettimer
repeat $n [ask \"c [send \"hub repcount] waituntil [:got = repcount]]
make \"ms timer
print int $n * 1000 / (1 + :ms)" 2>/dev/null | tail -1)
  wait "$server" 2>/dev/null
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'; }

printf '%-8s %10s %10s %10s  %-18s %s\n' case median min max goal what
row() {
  local name=$1 unit=$2 goal=$3 what=$4 values=$5 verdict
  if [ -z "${values// /}" ]; then
    printf '%-8s %10s %10s %10s  %-18s %s\n' "$name" none '' '' "${goal:+$goal $unit MISSED}" "$what"
    return
  fi
  read -r med lo hi <<<"$(echo "$values" | median)"
  verdict=$(awk -v m="$med" -v g="$goal" 'BEGIN {
    if (g == "") { print ""; exit }
    op = substr(g, 1, 1); v = substr(g, 2) + 0
    print ((op == "<" && m < v) || (op == ">" && m > v)) ? "met" : "MISSED" }')
  printf '%-8s %10s %10s %10s  %-18s %s\n' "$name" "$med" "$lo" "$hi" "${goal:+$goal $unit $verdict}" "$what"
}

d= r= h= t=
for i in $(seq "$runs"); do
  round 2000
  t="$t $figure"
  one "$deliver_server" deliver-bench 10 1000
  d="$d $figure"
  # relay-bench prints the seconds, then the words a second.
  one "$relay_server" relay-bench 100000
  r="$r $(awk -v s="$figure" 'BEGIN { if (s > 0) printf "%d", 100000 / s }')"
  one "$hello_server" hello-bench 3000
  h="$h $figure"
done
row deliver s '<2' '10,000 words from 10 clients to the server object (s)' "$d"
row relay words/s '>20000' '100,000 words client -> server -> client (words/s)' "$r"
row hello s '' 'a welcome with the object 3,000 words behind (s)' "$h"
row round trips/s '>5000' '2,000 round trips between two logo-run programs (a second)' "$t"
