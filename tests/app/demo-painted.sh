#!/bin/sh
# demo-painted.sh PROBE DEMO: runs the packed demo in a real window, saves the main form's
# picture after a few seconds and checks it: the page's blue at the form's centre, the yellow
# sun in the top left of the page (below the tool window of 32 pixels), the menu bar above the page, and the panel's border on every
# side (the page made after the menu bar fits the panel the bar leaves).
set -u
probe=$1 demo=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
LOGO_RUNTIME_GRAB="3:$dir/form.png" "$demo" >"$dir/out" 2>&1
size=$("$probe" "$dir/form.png") || { cat "$dir/out"; exit 1; }
w=${size% *} h=${size#* }
sh "$(dirname "$0")/painted.sh" "$probe" "$dir/form.png" \
  at $((w / 2)) $((h / 2)) 40 90 160 \
  at 70 127 250 200 0 \
  not $((w / 2)) 4 40 90 160 \
  at 0 $((h / 2)) 0 0 0 at $((w - 1)) $((h / 2)) 0 0 0 at $((w / 2)) $((h - 1)) 0 0 0 \
  at $((w - 2)) $((h / 2)) 40 90 160 at $((w / 2)) $((h - 2)) 40 90 160 \
  || { cat "$dir/out"; exit 1; }
