#!/bin/sh
# Memory and speed of values, one logo-run beside another (an older build, for before and
# after): the peak resident memory (GNU time's %M, in KB) and the wall time of the whole process,
# the least of several runs each, for the list rows; the memory objects add in the main window
# (10,000 objects of a one-variable class, 1,000 turtles: the peak less that of the same program
# making none); the release of the million-item list as the program's own timer sees it
# (milliseconds); and the evaluator rows' wall time with, under valgrind, callgrind's
# instruction count, the firm figure (wall times are noisy). "net" is the count less the empty
# program's, since the two builds may start at different costs.
#
#   bench/memory.sh [LOGO_RUN] [BEFORE_LOGO_RUN] [RUNS]
#     (defaults: build/src/app/logo-run, none, 5; with no BEFORE only one column is shown)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
me=memory.sh
. "$here/builds.sh"
if [ ! -x /usr/bin/time ]; then
  echo "memory.sh: GNU time (/usr/bin/time) is needed for the peak memory" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/startup.logo"

# The least seconds and the least peak KB of RUNS runs of one program: "seconds KB". A third
# argument is logo-run's flags (--window).
. "$here/least.sh"
# shellcheck disable=SC2086
measure() { least_run "$1" --timeout 120 ${3:-} "$2"; }

# The least of RUNS outputs of a program that prints one number.
least_output() {
  least=
  i=0
  while [ "$i" -lt "$runs" ]; do
    v=$("$1" --timeout 120 "$2" 2>&1 | tail -n 1)
    if [ -z "$least" ] || [ "$v" -lt "$least" ]; then least=$v; fi
    i=$((i + 1))
  done
  echo "$least"
}

# Callgrind's instruction count of one run, "-" without valgrind.
instructions() {
  if ! command -v valgrind >/dev/null 2>&1; then
    echo -
    return
  fi
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$2" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

columns() {
  if [ -n "$before" ]; then printf '%-34s %14s %14s  %s\n' "$1" "$2" "$3" "$4"
  else printf '%-34s %14s  %s\n' "$1" "$3" "$4"; fi
}

columns row before after goal
for name in startup biglist wordlist; do
  if [ "$name" = startup ]; then file=$work/startup.logo; else file=$here/logo/$name.logo; fi
  a=$(measure "$after" "$file")
  b="- -"
  if [ -n "$before" ]; then b=$(measure "$before" "$file"); fi
  case $name in
    startup) what='empty program'; gkb=; gs= ;;
    biglist) what='1,000,000 integers by fput'; gkb='< 60000'; gs='< 0.150' ;;
    wordlist) what='100,000 short words by fput'; gkb='< 12000'; gs= ;;
  esac
  columns "$what, peak KB" "${b#* }" "${a#* }" "$gkb"
  columns "$what, seconds" "${b% *}" "${a% *}" "$gs"
done

# Objects in the main window: the peak less that of the same program making none, and the
# whole run's seconds.
grown() { if [ "$1" = - ] || [ "$2" = - ]; then echo -; else echo $(($1 - $2)); fi; }
for name in objects turtles; do
  sed 's/^\(.*\)repeat [0-9]* \[/\1repeat 0 [/' "$here/logo/$name.logo" >"$work/none.logo"
  a=$(measure "$after" "$here/logo/$name.logo" --window)
  a0=$(measure "$after" "$work/none.logo" --window)
  b="- -"
  b0="- -"
  if [ -n "$before" ]; then
    b=$(measure "$before" "$here/logo/$name.logo" --window)
    b0=$(measure "$before" "$work/none.logo" --window)
  fi
  case $name in
    objects) what='10,000 objects of a class'; gkb='< 20480' ;;
    turtles) what='1,000 turtles'; gkb='< 6144' ;;
  esac
  columns "$what, KB added" "$(grown "${b#* }" "${b0#* }")" "$(grown "${a#* }" "${a0#* }")" "$gkb"
  columns "$what, seconds" "${b% *}" "${a% *}" 'no slower'
done

a=$(least_output "$after" "$here/logo/release.logo")
b=-
if [ -n "$before" ]; then b=$(least_output "$before" "$here/logo/release.logo"); fi
columns 'release of the 1,000,000 list, ms' "$b" "$a" '< 50'

a0=$(instructions "$after" "$work/startup.logo")
b0=-
if [ -n "$before" ]; then b0=$(instructions "$before" "$work/startup.logo"); fi
columns 'empty program, instructions' "$b0" "$a0" ''
for name in fib tak additions; do
  file=$here/logo/$name.logo
  a=$(measure "$after" "$file")
  ai=$(instructions "$after" "$file")
  b="- -"
  bi=-
  if [ -n "$before" ]; then
    b=$(measure "$before" "$file")
    bi=$(instructions "$before" "$file")
  fi
  net() { if [ "$1" = - ] || [ "$2" = - ]; then echo -; else echo $(($1 - $2)); fi; }
  columns "$name, seconds" "${b% *}" "${a% *}" 'no slower'
  columns "$name, instructions" "$bi" "$ai" ''
  columns "$name, instructions net" "$(net "$bi" "$b0")" "$(net "$ai" "$a0")" 'no more'
done
