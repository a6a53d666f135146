#!/usr/bin/env bash
# The evaluator beside Lua 5.4: the same five programs run by logo-run and by lua5.4 (the Lua
# texts in bench/peers/), each the median of RUNS runs of its whole process's cpu seconds (user
# and system) and the ratio of the two, and beside them each program's instruction count under
# valgrind's callgrind (one run: the count is the same every time) and its ratio. Then the sort
# of 200,000 numbers and of 200,000 words beside Lua's table.sort (what the sort adds). Cpu seconds are
# noisy on a busy machine; the instruction counts are the firm figure. With a second logo-run (an
# older build) its columns are shown too, the runs interleaved so they share the machine's load.
# Every output is checked against the expected one.
#
# When ucblogo (UCBLogo) is found on the path, every program of bench/logo that it runs with the
# expected output is timed by it too (median cpu seconds) beside logo-run; the goal is logo-run
# at least 5 times faster. Nothing of UCBLogo is built or installed here.
#
#   bench/peers.sh [LOGO_RUN] [BEFORE_LOGO_RUN] [RUNS]
#     (defaults: build/src/app/logo-run, none, 5)
#
# lua5.4 is installed with apt-get when missing (as root); without valgrind the instruction
# columns show "-".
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
tak|$here/peers/tak.logo|$here/peers/tak.lua|7|2.5
make|$here/logo/additions.logo|$here/peers/additions.lua|1000000|1.3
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

# Callgrind's instruction count of one run, "-" without valgrind.
instructions() {
  if ! command -v valgrind >/dev/null 2>&1; then
    echo -
    return
  fi
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a != "-") printf "%.2f", a / b; else print "-" }'; }
millions() { awk -v n="$1" 'BEGIN { if (n == "-") print "-"; else printf "%.1f", n / 1e6 }'; }

if [ -n "$before" ]; then
  printf '%-6s %7s %7s %7s %6s %6s %8s %8s %8s %6s %6s %5s  %s\n' program lua before after \
    'before' 'after' lua before after 'before' 'after' goal check
  printf '%-6s %7s %7s %7s %6s %6s %8s %8s %8s %6s %6s %5s\n' '' 'cpu s' 'cpu s' 'cpu s' '/lua' \
    '/lua' 'Mi' 'Mi' 'Mi' '/lua' '/lua' ''
else
  printf '%-6s %7s %7s %6s %8s %8s %6s %5s  %s\n' program lua logo 'logo' lua logo 'logo' goal \
    check
  printf '%-6s %7s %7s %6s %8s %8s %6s %5s\n' '' 'cpu s' 'cpu s' '/lua' 'Mi' 'Mi' '/lua' ''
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
  li=$(instructions lua5.4 "$lua")
  ai=$(instructions "$after" --timeout 600 "$logo")
  if [ -n "$goal" ] && [ "$note" = ok ]; then
    met=$(awk -v r="$(ratio "$a" "$l")" -v g="$goal" 'BEGIN { print (r != "-" && r <= g) ? "met" : "missed" }')
    note="$met"
  fi
  if [ -n "$before" ]; then
    b=$(echo "$ba" | median)
    bi=$(instructions "$before" --timeout 600 "$logo")
    if [ "$note" = ok ] || [ "$note" = met ] || [ "$note" = missed ]; then
      note="$note; after $(ratio "$b" "$a")x faster than before ($(ratio "$bi" "$ai")x in instructions)"
    fi
    printf '%-6s %7s %7s %7s %6s %6s %8s %8s %8s %6s %6s %5s  %s\n' "$name" "$l" "$b" "$a" \
      "$(ratio "$b" "$l")" "$(ratio "$a" "$l")" "$(millions "$li")" "$(millions "$bi")" \
      "$(millions "$ai")" "$(ratio "$bi" "$li")" "$(ratio "$ai" "$li")" "${goal:--}" "$note"
  else
    printf '%-6s %7s %7s %6s %8s %8s %6s %5s  %s\n' "$name" "$l" "$a" "$(ratio "$a" "$l")" \
      "$(millions "$li")" "$(millions "$ai")" "$(ratio "$ai" "$li")" "${goal:--}" "$note"
  fi
done <<EOF
$cases
EOF

# The sort alone: each sort program beside itself without its sort (the Logo program keeps the
# unsorted list, the Lua one skips table.sort), so the columns are what the sort adds: cpu
# seconds (medians), peak resident KB (the least of the runs, GNU time's %M) and instructions.
# Goals: within 1.5 times Lua's cpu, at most 8 MB added.
if [ -x /usr/bin/time ]; then
  echo
  printf '%-11s %7s %7s %6s %8s %8s %8s %8s %6s  %s\n' sort lua logo 'logo' lua logo lua logo 'logo' check
  printf '%-11s %7s %7s %6s %8s %8s %8s %8s %6s\n' '' 'cpu s' 'cpu s' '/lua' 'KB' 'KB' 'Mi' 'Mi' '/lua'
  # The least peak KB of RUNS runs.
  peak_kb() {
    least=
    i=0
    while [ "$i" -lt "$runs" ]; do
      /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>&1 || true
      kb=$(tail -n 1 "$work/peak")
      if [ -z "$least" ] || [ "$kb" -lt "$least" ]; then least=$kb; fi
      i=$((i + 1))
    done
    echo "$least"
  }
  cpu() {
    all=
    i=0
    while [ "$i" -lt "$runs" ]; do
      run_one "$@"
      all="$all $seconds"
      i=$((i + 1))
    done
    echo "$all" | median
  }
  for name in sortnumbers sortwords; do
    sed 's/^make "s sort :l$/make "s :l/' "$here/peers/$name.logo" >"$work/${name}0.logo"
    grep -v '^table.sort' "$here/peers/$name.lua" >"$work/${name}0.lua"
    run_one "$after" --timeout 120 "$here/peers/$name.logo"
    logo_out=$out
    run_one lua5.4 "$here/peers/$name.lua"
    note=ok
    [ "$logo_out" = "$out" ] || { note="WRONG OUTPUT: $logo_out (lua: $out)"; status=1; }
    lc=$(awk -v a="$(cpu lua5.4 "$here/peers/$name.lua")" -v b="$(cpu lua5.4 "$work/${name}0.lua")" \
      'BEGIN { printf "%.3f", a - b }')
    ac=$(awk -v a="$(cpu "$after" --timeout 120 "$here/peers/$name.logo")" \
      -v b="$(cpu "$after" --timeout 120 "$work/${name}0.logo")" 'BEGIN { printf "%.3f", a - b }')
    lk=$(($(peak_kb lua5.4 "$here/peers/$name.lua") - $(peak_kb lua5.4 "$work/${name}0.lua")))
    ak=$(($(peak_kb "$after" "$here/peers/$name.logo") - $(peak_kb "$after" "$work/${name}0.logo")))
    li=-
    ai=-
    if command -v valgrind >/dev/null 2>&1; then
      li=$(($(instructions lua5.4 "$here/peers/$name.lua") - $(instructions lua5.4 "$work/${name}0.lua")))
      ai=$(($(instructions "$after" "$here/peers/$name.logo") - $(instructions "$after" "$work/${name}0.logo")))
    fi
    if [ "$note" = ok ]; then
      note=$(awk -v r="$(ratio "$ac" "$lc")" -v k="$ak" \
        'BEGIN { print (r != "-" && r <= 1.5 && k <= 8192) ? "met" : "missed" }')
    fi
    printf '%-11s %7s %7s %6s %8s %8s %8s %8s %6s  %s\n' "$name" "$lc" "$ac" "$(ratio "$ac" "$lc")" \
      "$lk" "$ak" "$(millions "$li")" "$(millions "$ai")" "$(ratio "$ai" "$li")" "$note"
  done
fi

# UCBLogo, where it is installed: the programs of bench/logo it runs with the expected output
# (run.sh's expectations), each file followed by bye.
if command -v ucblogo >/dev/null 2>&1; then
  echo
  printf '%-12s %9s %9s %8s %5s  %s\n' program ucblogo logo 'ucblogo' goal check
  printf '%-12s %9s %9s %8s %5s\n' '' 'cpu s' 'cpu s' '/logo' ''
  while IFS='|' read -r name what expected flags; do
    case $name in *startup) continue ;; esac
    [ -z "$flags" ] || continue  # the window's programs are this system's own
    file=$here/logo/$name.logo
    { cat "$file"; printf '\nbye\n'; } >"$work/ucb.logo"
    ua= aa=
    note=ok
    i=0
    while [ "$i" -lt "$runs" ]; do
      run_one ucblogo "$work/ucb.logo"
      ua="$ua $seconds"
      [ "$out" = "$expected" ] || note="not comparable: ucblogo printed ${out:-nothing}"
      run_one "$after" --timeout 120 "$file"
      aa="$aa $seconds"
      [ "$out" = "$expected" ] || { note="WRONG OUTPUT: $out"; status=1; }
      i=$((i + 1))
    done
    u=$(echo "$ua" | median)
    a=$(echo "$aa" | median)
    if [ "$note" = ok ]; then
      note=$(awk -v r="$(ratio "$u" "$a")" 'BEGIN { print (r != "-" && r >= 5) ? "met" : "missed" }')
      printf '%-12s %9s %9s %8s %5s  %s\n' "$name" "$u" "$a" "$(ratio "$u" "$a")" 5 "$note"
    else
      printf '%-12s %9s %9s %8s %5s  %s\n' "$name" "$u" "$a" - 5 "$note"
    fi
  done < <(sed -n "/^cases='/,/'$/p" "$here/run.sh" | sed "s/^cases='//; s/'$//")
else
  echo
  echo "(ucblogo is not on the path: no UCBLogo column)"
fi
exit $status
