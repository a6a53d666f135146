#!/bin/sh
# video-window.sh RUNNER PROBE: openvideo's child window of [0 0 400 200] without the bar, at
# frame 4 of grey.avi (grey 80, 320 x 240), saved with the page: the picture fitted into the
# 399 x 199 window keeping its proportion (265 x 199, from x 67), black beside it in the
# window and the page's white outside. Runs in the player's fixtures.
set -u
runner=$1 probe=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$runner" --timeout 20 --window --media null --save-page "$dir/page.png" \
  -e '(newpage "a) ignore openvideo "grey.avi "v [child "Film [0 0 400 200]] mci "|seek v to 4|' \
  || exit 1
sh "$(dirname "$0")/painted.sh" "$probe" "$dir/page.png" \
  at 68 0 80 80 80 at 200 100 80 80 80 at 330 198 80 80 80 \
  at 66 100 0 0 0 at 0 0 0 0 0 at 333 100 0 0 0 at 398 198 0 0 0 \
  at 400 100 255 255 255 at 200 200 255 255 255
