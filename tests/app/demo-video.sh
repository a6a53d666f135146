#!/bin/sh
# demo-video.sh PROBE DEMO: runs the packed demo in a real window, chooses Demo/Video from its
# menu bar, saves the main form's picture a few seconds into the film and checks its player
# window on the page (at [10 150]: 160 x 120 of picture, the bar of six buttons below). The
# film is Motion JPEG, so its colours are checked within a margin: the orange sky in the
# picture's top corners, the green field in its bottom ones, the white ball rolling on the field
# away from where it starts; the page's blue just outside the window; each button's face grey.
set -u
probe=$1 demo=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
LOGO_RUNTIME_MENU="2:Demo/Video" LOGO_RUNTIME_GRAB="5:$dir/form.png" "$demo" >"$dir/out" 2>&1
"$probe" "$dir/form.png" >/dev/null || { cat "$dir/out"; exit 1; }
# The page's top left pixel: the first blue one down the form's left, one in from its border.
top=0
y=0
while [ "$y" -lt 200 ]; do
  if [ "$("$probe" "$dir/form.png" 1 "$y")" = "40 90 160" ]; then top=$y; break; fi
  y=$((y + 1))
done
[ "$top" -gt 0 ] || { echo "FAIL: no page"; cat "$dir/out"; exit 1; }
x0=11 y0=$((top + 150))
status=0
# near X Y R G B: the pixel is that colour within 12 in each channel.
near() {
  set -- "$1" "$2" "$3" "$4" "$5" $("$probe" "$dir/form.png" "$1" "$2")
  for d in $(($6 - $3)) $(($7 - $4)) $(($8 - $5)); do
    if [ "${d#-}" -gt 12 ]; then
      echo "FAIL: pixel $1 $2 is '$6 $7 $8', not near '$3 $4 $5'"
      status=1
      return
    fi
  done
}
# grey X Y: a button's face, its three channels alike and light.
grey() {
  set -- "$1" "$2" $("$probe" "$dir/form.png" "$1" "$2")
  if [ "$3" -lt 150 ] || [ "$3" != "$4" ] || [ "$4" != "$5" ]; then
    echo "FAIL: pixel $1 $2 is '$3 $4 $5', no button's face"
    status=1
  fi
}
near $((x0 + 1)) $((y0 + 1)) 230 140 40
near $((x0 + 158)) $((y0 + 1)) 230 140 40
near $((x0 + 1)) $((y0 + 118)) 30 110 50
near $((x0 + 158)) $((y0 + 118)) 30 110 50
# The ball's row: white somewhere right of its start (its centre 20 in, radius 10).
ball=0
x=$((x0 + 31))
while [ "$x" -lt $((x0 + 150)) ]; do
  set -- $("$probe" "$dir/form.png" "$x" $((y0 + 95)))
  if [ "$1" -ge 235 ] && [ "$2" -ge 235 ] && [ "$3" -ge 235 ]; then ball=$x; break; fi
  x=$((x + 2))
done
[ "$ball" -gt 0 ] || { echo "FAIL: no ball rolling on the field"; status=1; }
i=0
while [ "$i" -lt 6 ]; do
  grey $((x0 + 24 * i + 3)) $((y0 + 130))
  i=$((i + 1))
done
sh "$(dirname "$0")/painted.sh" "$probe" "$dir/form.png" \
  at $((x0 - 1)) $((y0 + 60)) 40 90 160 \
  at $((x0 + 160)) $((y0 + 60)) 40 90 160 \
  at $((x0 + 80)) $((y0 - 1)) 40 90 160 \
  at $((x0 + 80)) $((y0 + 150)) 40 90 160 || status=1
[ "$status" -eq 0 ] || cat "$dir/out"
exit $status
