#!/usr/bin/env bash
# The evaluator beside Lua 5.4: the same five programs run by logo-run and by lua5.4 (the Lua
# texts in bench/peers/), each the median of RUNS runs of its whole process's cpu seconds (user
# and system), and the ratio of the two in the same run. With a second logo-run (an older
# build) its column and its ratio are shown too, the runs of the three interleaved so they
# share the machine's load. Every output is checked against the expected one.
#
#   bench/peers.sh [LOGO_RUN] [BEFORE_LOGO_RUN] [RUNS]
#     (defaults: build/src/app/logo-run, none, 5)
#
# lua5.4 is installed with apt-get when missing (as root). Cpu seconds, not wall time, since
# other work on the machine stretches the wall clock; they are still noisy on a busy machine
# (valgrind's callgrind in bench/memory.sh gives the firm instruction counts).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
me=peers.sh
. "$here/builds.sh"
if ! command -v lua5.4 >/dev/null 2>&1; then
  echo "peers.sh: installing lua5.4" >&2
  if [ "$(id -u)" != 0 ]; then
    echo "peers.sh: lua5.4 is missing and only root can install it (apt-get install lua5.4)" >&2
    exit 2
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lua5.4 >&2 ||
    { apt-get update >&2 && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends lua5.4 >&2; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# fib 30, from the benchmark's own procedure.
sed 's/^print fib 25$/print fib 30/' "$here/logo/fib.logo" >"$work/fib.logo"

# name | Logo text | Lua text | expected output (lines joined by "/") | goal (ratio to Lua)
cases="fib|$work/fib.logo|$here/peers/fib.lua|832040|2.0
tak|$here/logo/tak.logo|$here/peers/tak.lua|7|2.0
make|$here/logo/additions.logo|$here/peers/additions.lua|1000000|1.5
lists|$here/peers/lists.logo|$here/peers/lists.lua|20000/2000100000|
words|$here/peers/words.logo|$here/peers/words.lua|5000/1000000|"

# The cpu seconds of one run (user + system, to the millisecond) into $seconds, its output
# (lines joined by "/") into $out.
TIMEFORMAT='%3U %3S'
run_one() {
  local t
  t=$({ time "$@" >"$work/out" 2>/dev/null; } 2>&1) || true
  seconds=$(echo "$t" | awk '{ printf "%.3f", $1 + $2 }')
  out=$(tr '\n' '/' <"$work/out" | sed 's#/$##')
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

if [ -n "$before" ]; then
  printf '%-6s %8s %8s %8s %8s %8s %6s  %s\n' program lua before after 'before/' 'after/' goal check
  printf '%-6s %8s %8s %8s %8s %8s %6s\n' '' seconds seconds seconds lua lua ''
else
  printf '%-6s %8s %8s %8s %6s  %s\n' program lua logo 'logo/' goal check
  printf '%-6s %8s %8s %8s\n' '' seconds seconds lua
fi
status=0
while IFS='|' read -r name logo lua expected goal; do
  la= aa= ba=
  note=ok
  i=0
  while [ "$i" -lt "$runs" ]; do
    run_one lua5.4 "$lua"
    la="$la $seconds"
    [ "$out" = "$expected" ] || { note="WRONG LUA OUTPUT: $out"; status=1; }
    run_one "$after" --timeout 120 "$logo"
    aa="$aa $seconds"
    [ "$out" = "$expected" ] || { note="WRONG OUTPUT: $out"; status=1; }
    if [ -n "$before" ]; then
      run_one "$before" --timeout 120 "$logo"
      ba="$ba $seconds"
      [ "$out" = "$expected" ] || { note="WRONG BEFORE OUTPUT: $out"; status=1; }
    fi
    i=$((i + 1))
  done
  l=$(echo "$la" | median)
  a=$(echo "$aa" | median)
  if [ -n "$goal" ] && [ "$note" = ok ]; then
    met=$(awk -v r="$(ratio "$a" "$l")" -v g="$goal" 'BEGIN { print (r != "-" && r <= g) ? "met" : "missed" }')
    note="$met"
  fi
  if [ -n "$before" ]; then
    b=$(echo "$ba" | median)
    if [ "$note" = ok ] || [ "$note" = met ] || [ "$note" = missed ]; then
      note="$note; after $(ratio "$b" "$a")x faster than before"
    fi
    printf '%-6s %8s %8s %8s %8s %8s %6s  %s\n' "$name" "$l" "$b" "$a" "$(ratio "$b" "$l")" \
      "$(ratio "$a" "$l")" "${goal:--}" "$note"
  else
    printf '%-6s %8s %8s %8s %6s  %s\n' "$name" "$l" "$a" "$(ratio "$a" "$l")" "${goal:--}" "$note"
  fi
done <<EOF
$cases
EOF
exit $status
