#!/bin/sh
# demo-textbox.sh PROBE DEMO: runs the packed demo in a real window, saves the main form's
# picture after a few seconds and checks its transparent text box (Logo [-100 130] to
# [100 90]; the page's Logo origin lies 25 pixels below the form's middle, under the menu bar
# and the tool window): the page's blue shows through it where no letter is, and the stem of
# its first letter, the L of "Logo" a pixel in from the box's left, is black.
set -u
probe=$1 demo=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
LOGO_RUNTIME_GRAB="4:$dir/form.png" "$demo" >"$dir/out" 2>&1
size=$("$probe" "$dir/form.png") || { cat "$dir/out"; exit 1; }
w=${size% *} h=${size#* }
sh "$(dirname "$0")/painted.sh" "$probe" "$dir/form.png" \
  at $((w / 2 + 81)) $((h / 2 - 85)) 40 90 160 \
  at $((w / 2 + 40)) $((h / 2 - 96)) 40 90 160 \
  at $((w / 2 - 98)) $((h / 2 - 98)) 0 0 0 || { cat "$dir/out"; exit 1; }
