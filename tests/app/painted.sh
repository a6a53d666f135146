#!/bin/sh
# painted.sh PROBE PICTURE CHECK...: checks a picture a run saved. The checks follow one
# another: "size W H", "at X Y R G B" (the pixel has that colour) or "not X Y R G B".
set -u
probe=$1 picture=$2
shift 2
if [ ! -s "$picture" ]; then
  echo "FAIL: no picture $picture"
  exit 1
fi
status=0
while [ $# -gt 0 ]; do
  case $1 in
    size)
      got=$("$probe" "$picture")
      [ "$got" = "$2 $3" ] || { echo "FAIL: the size is '$got', not '$2 $3'"; status=1; }
      shift 3 ;;
    at|not)
      got=$("$probe" "$picture" "$2" "$3")
      if [ "$1" = at ]; then
        [ "$got" = "$4 $5 $6" ] || { echo "FAIL: pixel $2 $3 is '$got', not '$4 $5 $6'"; status=1; }
      else
        [ "$got" != "$4 $5 $6" ] || { echo "FAIL: pixel $2 $3 is '$got'"; status=1; }
      fi
      shift 6 ;;
    *) echo "FAIL: unknown check $1"; exit 2 ;;
  esac
done
exit $status
