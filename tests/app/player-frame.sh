#!/bin/sh
# player-frame.sh RUNNER PROBE: frame 4 of grey.avi (grey 80, 320 x 240) in a player of 400 by
# 200 without its bar, saved with the page: the picture keeps its proportion, centred, with
# black beside it in the panel and the page's white outside. Runs in the player's fixtures.
set -u
runner=$1 probe=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$runner" --timeout 20 --window --save-page "$dir/page.png" \
  -e '(newpage "a) new "mediaplayer [name m aPos [0 0] showbuttons_mm false size [400 200] filename grey.avi] ask "m [setposition 4]' \
  || exit 1
sh "$(dirname "$0")/painted.sh" "$probe" "$dir/page.png" \
  at 66 0 80 80 80 at 200 100 80 80 80 at 332 199 80 80 80 \
  at 65 100 0 0 0 at 0 0 0 0 0 at 333 100 0 0 0 at 399 199 0 0 0 \
  at 400 100 255 255 255 at 200 200 255 255 255
