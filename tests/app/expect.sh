#!/usr/bin/env bash
# Runs a command and checks how it ends: expect.sh STATUS TEXT [--absent TEXT] -- COMMAND...
# STATUS is the exit status wanted ("nonzero" for any failure); TEXT must appear in the
# combined output (empty: anything); --absent TEXT must not appear.
set -u
want_status=$1
want_text=$2
shift 2
absent=""
if [ "${1:-}" = "--absent" ]; then
  absent=$2
  shift 2
fi
[ "${1:-}" = "--" ] && shift
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
echo "[exit status $status]"
if [ "$want_status" = "nonzero" ]; then
  [ "$status" -ne 0 ] || { echo "FAIL: wanted a failing exit status"; exit 1; }
elif [ "$status" -ne "$want_status" ]; then
  echo "FAIL: wanted exit status $want_status"
  exit 1
fi
if [ -n "$want_text" ] && ! grep -qF -- "$want_text" <<<"$out"; then
  echo "FAIL: wanted the text: $want_text"
  exit 1
fi
if [ -n "$absent" ] && grep -qF -- "$absent" <<<"$out"; then
  echo "FAIL: the text should not appear: $absent"
  exit 1
fi
exit 0
