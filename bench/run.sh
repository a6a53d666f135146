#!/bin/sh
# Times the Logo benchmark programs in bench/logo with logo-run: the best of several runs of
# each, its printed result checked against the expected one, and the least peak resident memory
# of the whole process (GNU time's %M, in KB; "-" without /usr/bin/time). The start-up of an
# empty program is measured first so it can be told apart from the work; the same in the main
# window (--window) before the window benchmarks. Last, the growth of resident memory over 1,000
# page cycles (python3 reads it; skipped without).
#
#   bench/run.sh [LOGO_RUN] [RUNS]      (defaults: build/src/app/logo-run, 3)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
runner=${1:-$here/../build/src/app/logo-run}
runs=${2:-3}
if [ ! -x "$runner" ]; then
  echo "run.sh: no logo-run at $runner (build first, or name it)" >&2
  exit 2
fi

# name | what it does | expected output (lines joined by "/") | logo-run's flags
cases='startup|an empty program|
fib|recursive fib 25 (242,785 calls)|75025
tak|Takeuchi 18 12 6 (63,609 calls, three inputs)|7
additions|1,000,000 additions with make in a repeat|1000000
forloop|1,000,000 passes of a plain for|1000000
fput|a 100,000-item list built with fput|100000/100000
sumlist|a 5,000-item list summed by non-tail recursion|12502500
concat|5,000 word concatenations|5000
shuffle|shuffle of a 400,000-item list|400000/true
setstate|setstate of 100,000 new variables on one object|1/100000
setplist|setplist of a 100,000-pair property list|1/200000
clone|clone of an object of 100,000 variables with 100,000 properties|100000/1
clones|8,000 clones of a small object|8002
newparams|new with a list of 20,000 parameters|20000
biglist|a 1,000,000-item list of integers built with fput|1000000
listfree|the same list built, then released|1000000/0
wordlist|a 100,000-item list of short words (w1 ... w100000)|100000/w100000
wstartup|an empty program in the main window||--window
pagecycles|1,000 newpage/erasepage cycles in the main window|1|--window
turtlesteps|100,000 fd 1 rt 1, pen down, turtle shown|true|--window
turtlelines|10,000 fd 50 rt 7, pen down, turtle shown|2|--window
turtleshape|a 100-point vector shape turned 36,000 times|0|--window
maketurtles|10,000 turtles made with maketurtle on one page|10000|--window
networds|10,000 words client -> server -> client over loopback|10000|--window
netevents|the same, each word to an onReceive handler|10000|--window
netimage|a 4 MB picture client -> server -> client over loopback|1024 1366|--window
textvalues|1,000 value changes of a shown text box in display mode (aim 1 s)|1000|--window
slidervalues|100,000 setvalue_slider on a shown slider (aim 0.3 s)|100000|--window'

empty=$(mktemp)
peakfile=$(mktemp)
trap 'rm -f "$empty" "$peakfile"' EXIT
gnutime=
if [ -x /usr/bin/time ]; then gnutime=/usr/bin/time; fi
status=0
printf '%-10s %9s %9s  %s\n' benchmark seconds 'peak KB' what
while IFS='|' read -r name what expected flags; do
  case $name in *startup) file=$empty ;; *) file=$here/logo/$name.logo ;; esac
  best=
  peak=
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    if [ -n "$gnutime" ]; then
      out=$("$gnutime" -f '%M' -o "$peakfile" "$runner" --timeout 120 $flags "$file" 2>/dev/null |
        tr '\n' '/' | sed 's#/$##') || true
    else
      out=$("$runner" --timeout 120 $flags "$file" 2>/dev/null | tr '\n' '/' | sed 's#/$##') || true
    fi
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    if [ -n "$gnutime" ]; then
      kb=$(tail -n 1 "$peakfile")
      if [ -z "$peak" ] || [ "$kb" -lt "$peak" ]; then peak=$kb; fi
    fi
    i=$((i + 1))
  done
  secs=$(awk -v n="$best" 'BEGIN { printf "%.3f", n / 1e9 }')
  note=
  if [ "$out" != "$expected" ]; then note="  WRONG OUTPUT: $out"; status=1; fi
  printf '%-10s %9s %9s  %s%s\n' "$name" "$secs" "${peak:--}" "$what" "$note"
done <<EOF
$cases
EOF

# Resident memory: the peak of 1,000 page cycles minus the peak of 10.
if command -v python3 >/dev/null 2>&1; then
  few=$(mktemp)
  trap 'rm -f "$empty" "$peakfile" "$few"' EXIT
  sed 's/repeat 1000/repeat 10/' "$here/logo/pagecycles.logo" >"$few"
  peak() {
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$runner" --timeout 120 --window "$1"
  }
  a=$(peak "$few") b=$(peak "$here/logo/pagecycles.logo")
  printf '%-10s %9s  %s\n' pagememory "$(awk -v k=$((b - a)) 'BEGIN { printf "%.1fMB", k / 1024 }')" \
    "resident growth from 10 to 1,000 page cycles (aim: under 10 MB)"
fi
exit $status
