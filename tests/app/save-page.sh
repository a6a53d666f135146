#!/bin/sh
# save-page.sh RUNNER PROBE: logo-run --window --save-page writes the current page as painted:
# its size, its colour, and the last pixel of a line on it.
set -u
runner=$1 probe=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$runner" --timeout 20 --window --save-page "$dir/page.png" \
  -e "newpage setbgcolour [1 2 3] ask activepage [bgline [0 0 10 10]]" || exit 1
sh "$(dirname "$0")/painted.sh" "$probe" "$dir/page.png" \
  size 796 499 at 398 249 1 2 3 at 10 10 0 0 0 at 11 10 1 2 3
