#!/bin/sh
# painted.sh PROBE PICTURE CHECK...: checks a picture a run saved. The checks follow one
# another: "size W H", "at X Y R G B" (the pixel has that colour), "not X Y R G B", "near X Y
# R G B" (that colour within 12 in each channel, for pictures a codec made) or "ink X Y W H R G
# B" (some pixel of the rectangle W x H from X Y is not that colour: something is drawn there).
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
    near)
      got=$("$probe" "$picture" "$2" "$3")
      r=${got%% *} gb=${got#* }
      g=${gb%% *} b=${gb#* }
      for d in $((r - $4)) $((g - $5)) $((b - $6)); do
        if [ "${d#-}" -gt 12 ]; then
          echo "FAIL: pixel $2 $3 is '$got', not near '$4 $5 $6'"
          status=1
          break
        fi
      done
      shift 6 ;;
    ink)
      got=$("$probe" "$picture" "$2" "$3" "$4" "$5" "$6" "$7" "$8")
      [ "${got:-0}" -gt 0 ] 2>/dev/null \
        || { echo "FAIL: nothing but '$6 $7 $8' in $4 x $5 from $2 $3"; status=1; }
      shift 8 ;;
    *) echo "FAIL: unknown check $1"; exit 2 ;;
  esac
done
exit $status
