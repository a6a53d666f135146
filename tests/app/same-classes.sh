#!/bin/sh
# same-classes.sh PROGRAM LOGO_RUN SOURCE: the packed program and logo-run's window mode run the
# same start-up procedure, which prints the world's objects (every class among them); both must
# print the same lines, and the class "Web" must be there.
set -u
program=$1
runner=$2
source=$3
packed=$(LOGO_RUNTIME_QUIT_AFTER=3 "$program" 2>&1)
echo "program: $packed"
windowed=$("$runner" --timeout 60 --window "$source" 2>&1)
status=$?
echo "logo-run --window: $windowed"
[ "$status" -eq 0 ] || { echo "FAIL: logo-run's status $status"; exit 1; }
a=$(printf '%s\n' "$packed" | grep -E '^(objects|web):')
b=$(printf '%s\n' "$windowed" | grep -E '^(objects|web):')
[ -n "$a" ] || { echo "FAIL: the program printed no objects"; exit 1; }
[ "$a" = "$b" ] || { echo "FAIL: the two lists differ"; exit 1; }
case "$a" in
  *"web: true"*) ;;
  *) echo "FAIL: no class Web"; exit 1 ;;
esac
echo "the same objects and classes"
