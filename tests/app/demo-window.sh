#!/bin/sh
# demo-window.sh RUNNER PROBE DEMO KEEP: runs the demo in logo-run's main window on a real
# display, saves the window's form (--save-window) and keeps it as KEEP. The tool window lies
# between the menu bar and the page, 32 pixels high: its red switch is down (its face one pixel
# right and down), the green one up, and the page's blue begins right below it.
set -u
runner=$1 probe=$2 demo=$3 keep=$4
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$runner" --timeout 30 --window --save-window "$dir/form.png" "$demo" >"$dir/out" 2>&1 \
  || { cat "$dir/out"; exit 1; }
cp "$dir/form.png" "$keep"
# The page's top row: the first blue one down the middle of the form, below the tool window.
top=0
y=0
while [ "$y" -lt 200 ]; do
  if [ "$("$probe" "$dir/form.png" 400 "$y")" = "40 90 160" ]; then top=$y; break; fi
  y=$((y + 1))
done
[ "$top" -gt 33 ] || { echo "FAIL: no page below a tool window (page top $top)"; exit 1; }
# The tool window ends above the centring panel's border.
bar=$((top - 33))
sh "$(dirname "$0")/painted.sh" "$probe" "$dir/form.png" \
  size 798 501 \
  at 19 $((bar + 17)) 220 30 30 \
  at 48 $((bar + 16)) 30 200 30 \
  at 78 $((bar + 16)) 30 30 220 \
  not 400 $((top - 2)) 40 90 160 \
  not 400 $((bar + 16)) 40 90 160 || { cat "$dir/out"; exit 1; }
