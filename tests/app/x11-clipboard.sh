#!/bin/sh
# x11-clipboard.sh PROGRAM, on a virtual X server: PROGRAM (clipboard.logo packed) saves text to
# the clipboard and waits. xclip, another client, reads that text while the program still owns
# the clipboard, then puts text of its own there, which the program must print.
set -u
program=$1
dir=$(mktemp -d) || exit 1
out="$dir/out"
"$program" >"$out" 2>&1 &
pid=$!
xclip_pid=""
finish() {
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  echo "--- program output:"
  cat "$out"
  rm -rf "$dir"
  exit "$1"
}
# Waits until the program has printed the text (about 20 seconds at most).
wait_for() {
  tries=0
  until grep -qF -- "$1" "$out"; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
      echo "FAIL: the program did not print: $1"
      finish 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
}
wait_for "saved"
got=$(xclip -o -selection clipboard | tr -d '\r\n')
if [ "$got" != "saved by a Logo program" ]; then
  echo "FAIL: the X clipboard holds: $got"
  finish 1
fi
# In the foreground (-quiet), so it stays ours to end.
printf 'put there by xclip' | xclip -i -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
wait_for "put there by xclip"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status"; finish 1; }
echo "ok: the clipboard went both ways"
finish 0
