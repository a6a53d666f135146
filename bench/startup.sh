#!/bin/sh
# The packed program's start, one build beside another: the demo (build/demo/logo-demo, no web
# window, no video at start) on an X display (Xvfb, xcb), ended by LOGO_RUNTIME_QUIT_AFTER=0 as
# its event loop first runs. Callgrind's instruction count of the whole process (the firm
# figure), the peak resident memory (GNU time's %M, the least of RUNS runs) and the wall time
# (the least). Goal: at most 250 million instructions.
#
#   bench/startup.sh [DEMO] [BEFORE_DEMO] [RUNS]   (defaults: build/demo/logo-demo, none, 3)
#
# Runs itself under xvfb-run when no DISPLAY is set.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
after=${1:-$here/../build/demo/logo-demo}
before=${2:-}
runs=${3:-3}
for p in "$after" $before; do
  [ -x "$p" ] || { echo "startup.sh: no program at $p (build first, or name it)" >&2; exit 2; }
done
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null 2>&1 || { echo "startup.sh: no DISPLAY and no xvfb-run" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$after" "$before" "$runs"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start() {
  mkdir -p "$work/home"
  HOME="$work/home" QT_QPA_PLATFORM=xcb LOGO_RUNTIME_NO_DIALOGS=1 LOGO_RUNTIME_QUIT_AFTER=0 "$@"
}
instructions() {
  if ! command -v valgrind >/dev/null 2>&1; then echo -; return; fi
  start valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    sed -n 's/^==\([0-9]*\)== Collected : *\([0-9]*\).*/\1 \2/p' | sort -n | head -n 1 | cut -d' ' -f2
}
. "$here/least.sh"
measure() {
  mkdir -p "$work/home"
  least_run env HOME="$work/home" QT_QPA_PLATFORM=xcb LOGO_RUNTIME_NO_DIALOGS=1 \
    LOGO_RUNTIME_QUIT_AFTER=0 "$1"
}
row() { printf '%-28s %14s %14s  %s\n' "$1" "$2" "$3" "$4"; }

ai=$(instructions "$after")
am=$(measure "$after")
bi=-
bm="- -"
if [ -n "$before" ]; then
  bi=$(instructions "$before")
  bm=$(measure "$before")
fi
row 'demo start' before after goal
row 'instructions' "$bi" "$ai" '<= 250000000'
row 'peak KB' "${bm#* }" "${am#* }" ''
row 'seconds' "${bm% *}" "${am% *}" ''
