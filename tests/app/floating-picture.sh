#!/bin/sh
# floating-picture.sh RUNNER PROBE: a selection floats in the page as painted: the cut picture
# inside a dotted frame, eight black 6 x 6 handles one pixel away from it, white around them.
# The cut is pixels (100, 100) to (149, 139) of a 796 x 499 page whose green square begins
# at (100, 100).
set -u
runner=$1 probe=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$runner" --timeout 20 --window --save-page "$dir/page.png" \
  -e "newpage ask activepage [setbgLineColour [0 200 0] bgfilledrectangle [100 100 50 40] createselection [[-298 149] [-248 109]]]" \
  || exit 1
checks="size 796 499"
# Each handle by its two opposite corners, in the order top-left, top-right, bottom-left,
# bottom-right, top-middle, bottom-middle, left-middle, right-middle.
for h in "93 93 98 98" "151 93 156 98" "93 141 98 146" "151 141 156 146" \
         "122 93 127 98" "122 141 127 146" "93 117 98 122" "151 117 156 122"; do
  set -- $h
  checks="$checks at $1 $2 0 0 0 at $3 $4 0 0 0"
done
# Around them white; the frame's dots on the picture's edge, the picture between them.
checks="$checks at 92 92 255 255 255 at 99 99 255 255 255 at 157 95 255 255 255"
checks="$checks at 100 100 0 0 0 at 103 100 0 200 0 at 120 120 0 200 0"
sh "$(dirname "$0")/painted.sh" "$probe" "$dir/page.png" $checks
