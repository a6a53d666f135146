#!/bin/sh
# What hostile and huge project texts cost, one logo-run beside another (an older build, for
# before and after): the peak resident memory (GNU time's %M, in KB) and the wall time of the
# whole process, the least of RUNS runs each, with the error that ends the load (or "loaded").
#   bomb     a 1 MB project whose packed text ("TXZ1") claims and unpacks to 1 GiB of blanks
#            (goal: refused with 60 in a few MB)
#   line     a 64 MiB text of statements on one line, 20 million items: past the list bound
#            (refused with 43)
#   within   a 64 MiB text of statements on one line, 8 million items: within the bound (loads)
#   lines    a 64 MiB text of a statement a line, between blank lines (goal: a few hundred MB)
#   file     the same text given to logo-run as its FILE (read as the program reads its project,
#            checked for the slips it warns of; goal: a few hundred MB)
#   received the 1 GiB packed text sent as an object to a logo-run server by a peer of plain
#            sockets (tests/net/netpeer.py): the server's peak (goal: refused with 10 within a
#            few MB of the same server receiving nothing)
# The files are written by python3's zlib into a folder of the script's own.
#
#   bench/bombs.sh [LOGO_RUN] [BEFORE_LOGO_RUN] [RUNS]
#     (defaults: build/src/app/logo-run, none, 3; with no BEFORE only one column is shown)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
me=bombs.sh
set -- "${1:-}" "${2:-}" "${3:-3}"
. "$here/builds.sh"
# The runs load from a folder of their own.
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
after=$(absolute "$after")
[ -z "$before" ] || before=$(absolute "$before")
if [ ! -x /usr/bin/time ] || ! command -v python3 >/dev/null 2>&1; then
  echo "bombs.sh: GNU time (/usr/bin/time) and python3 are needed" >&2
  exit 2
fi
peer=$here/../tests/net/netpeer.py
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
. "$here/least.sh"

python3 - "$work" <<'EOF'
import struct, sys, zlib
work = sys.argv[1]
def packed(path, size, chunks):
    z = zlib.compressobj(9)
    data = b"".join(z.compress(c) for c in chunks) + z.flush()
    payload = struct.pack("<i", size) + data
    with open(path, "wb") as f:
        f.write(b"LGF04" + struct.pack("<i", 1) + b"TXZ1" + struct.pack("<i", len(payload)) + payload)
step = b" " * (1 << 20)
packed(work + "/bomb.lgf", 1 << 30, (step for _ in range(1024)))
M = 64 << 20
def line(unit):
    return (unit * (M // len(unit) + 1))[:M - len(unit)].rsplit(b" ", 1)[0] + b"\n"
open(work + "/line.logo", "wb").write(line(b'make "a 1 '))
open(work + "/within.logo", "wb").write(line(b'make "abcdefghij 1234567890 '))
unit = b'make "a 1\r\n\r\n'
open(work + "/lines.logo", "wb").write(unit * (M // len(unit)))
EOF

# The error that ends a load of the file, "loaded" when none does.
load_text() {
  printf 'catch "error [load "%s] make "e error print ifelse empty? :e ["loaded] [first :e]\n' "$1"
}

# RUNS runs of a program loading the file in the folder: "seconds KB", then the outcome.
load_run() {
  (cd "$work" && least_run "$1" --timeout 300 -e "$(load_text "$2")")
  tail -n 1 "$work/out"
}

# RUNS runs of a program given the file as its own text: "seconds KB", then "read".
file_run() {
  (cd "$work" && least_run "$1" --timeout 300 "$2")
  echo read
}

# RUNS runs of a server whose net object receives the file as an object (none: receives
# nothing and ends), its handler catching what receiveObject raises: "- KB outcome", the least
# peak of the server's own process.
received_run() {
  build=$1 file=$2
  wait_for=
  [ -n "$file" ] && wait_for='waituntil [not :got = "none]'
  best=
  outcome=
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -f "$work/server.out" "$work/peak"
    /usr/bin/time -f '%M' -o "$work/peak" "$build" --window --timeout 300 -e "make \"got \"none
new \"net [name s style server port 0 nickName hub onReceiveObject [catch \"error [receiveObject []] make \"e error make \"got ifelse empty? :e [\"loaded] [first :e]]]
ask \"s [connect]
print (list \"port ask \"s [port])
$wait_for
print :got" >"$work/server.out" 2>&1 &
    server=$!
    port=
    for _ in $(seq 300); do
      port=$(sed -n 's/^port //p' "$work/server.out" 2>/dev/null | head -n 1)
      [ -n "$port" ] && break
      sleep 0.1
    done
    if [ -n "$file" ] && [ -n "$port" ]; then python3 "$peer" object "$port" "$file" >/dev/null; fi
    wait "$server" || true
    kb=$(tail -n 1 "$work/peak")
    if [ -z "$best" ] || [ "$kb" -lt "$best" ]; then best=$kb; fi
    outcome=$(grep -v '^port ' "$work/server.out" | tail -n 1)
    i=$((i + 1))
  done
  echo "- $best $outcome"
}

columns() {
  if [ -n "$before" ]; then printf '%-44s %16s %16s  %s\n' "$1" "$2" "$3" "$4"
  else printf '%-44s %16s  %s\n' "$1" "$3" "$4"; fi
}
# "KB (outcome)" of a run's line.
shown() { echo "$1" | awk 'NR == 1 { kb = $2 } NR == 2 { out = $0 } END { printf "%s (%s)\n", kb, out }'; }

columns row before after goal
for name in bomb line within lines; do
  file=$name.logo
  [ "$name" = bomb ] && file=bomb.lgf
  a=$(load_run "$after" "$file")
  b="-"
  if [ -n "$before" ]; then b=$(shown "$(load_run "$before" "$file")"); fi
  case $name in
    bomb) what='1 GiB packed project text, peak KB'; goal='60, < 20000' ;;
    line) what='64 MiB one line, 20M items, peak KB'; goal='43' ;;
    within) what='64 MiB one line, 8M items, peak KB'; goal='' ;;
    lines) what='64 MiB of statements, peak KB'; goal='< 400000' ;;
  esac
  columns "$what" "$b" "$(shown "$a")" "$goal"
done

a=$(file_run "$after" lines.logo)
b="-"
if [ -n "$before" ]; then b=$(shown "$(file_run "$before" lines.logo)"); fi
columns '64 MiB of statements as logo-run FILE, peak KB' "$b" "$(shown "$a")" '< 400000'

# The server's peak less nothing: shown with the same server's when it receives nothing.
export QT_QPA_PLATFORM=offscreen
received() {
  idle=$(received_run "$1" "")
  got=$(received_run "$1" "$work/bomb.lgf")
  echo "$(echo "$got" | cut -d' ' -f2) ($(echo "$idle" | cut -d' ' -f2) idle, $(echo "$got" | cut -d' ' -f3-))"
}
b="-"
if [ -n "$before" ]; then b=$(received "$before"); fi
columns 'received 1 GiB packed object, server peak KB' "$b" "$(received "$after")" \
  '10, idle + < 8000'
