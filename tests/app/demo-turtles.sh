#!/bin/sh
# demo-turtles.sh PROBE DEMO: runs the packed demo in a real window, saves the main form's
# picture after a few seconds and checks what its turtles left and show, from the form's
# centre (the page's Logo origin, a little below the middle for the menu bar, and 16 pixels
# further down for the tool window of 32 pixels above the page): the square they filled green,
# the broad red line below the centre, and the purple shape shown on the left.
set -u
probe=$1 demo=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
LOGO_RUNTIME_GRAB="4:$dir/form.png" "$demo" >"$dir/out" 2>&1
size=$("$probe" "$dir/form.png") || { cat "$dir/out"; exit 1; }
w=${size% *} h=${size#* }
sh "$(dirname "$0")/painted.sh" "$probe" "$dir/form.png" \
  at $((w / 2 + 200)) $((h / 2 - 100 + 16)) 30 200 30 \
  at $((w / 2)) $((h / 2 + 158 + 16)) 220 30 30 \
  at $((w / 2 - 170)) $((h / 2 - 20 + 16)) 200 0 200 || { cat "$dir/out"; exit 1; }
