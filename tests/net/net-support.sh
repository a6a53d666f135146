# Shared by the scripts that run the network between real processes (sourced): programs in the
# background whose printed lines the script waits for, each wait with a generous bound.
#   bound: the seconds of every wait (set before sourcing to change it)
bound=${bound:-60}
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# start NAME COMMAND...: runs the command in the background, its output readable on fd NAME.
start() {
  local name=$1
  shift
  rm -f "$work/$name"
  mkfifo "$work/$name"
  "$@" >"$work/$name" 2>&1 &
  pids+=($!)
  eval "${name}_pid=$!"
  exec {fd}<"$work/$name"
  eval "${name}=$fd"
}
# await FD TEXT: reads lines until one holds the text (shown as they come); the line in $got.
await() {
  local fd=$1 text=$2
  while IFS= read -r -t "$bound" -u "$fd" got; do
    echo "  | $got"
    [[ "$got" == *"$text"* ]] && return 0
  done
  fail "no line with: $text"
}
