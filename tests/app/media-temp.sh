#!/bin/sh
# media-temp.sh PROGRAM: runs a packed program that plays a wave of its archive with TMPDIR and
# HOME in fresh folders; the wave's copy must have been made (the program says "copied") and
# both folders must be empty once the run has ended. The session's runtime folder is a third
# (without one Qt makes its own under TMPDIR).
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/home" "$work/run"
chmod 700 "$work/run"
out=$(TMPDIR="$work/tmp" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LOGO_RUNTIME_QUIT_AFTER=5 \
  "$program" 2>&1)
status=$?
echo "$out"
case "$out" in
  *copied*) ;;
  *) echo "FAIL: the wave was not played"; exit 1 ;;
esac
[ "$status" -eq 0 ] || { echo "FAIL: status $status"; exit 1; }
left=$(find "$work/tmp" "$work/home" -mindepth 1)
[ -z "$left" ] || { echo "FAIL: left behind:"; echo "$left"; exit 1; }
echo "nothing left"
