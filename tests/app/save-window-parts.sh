#!/bin/sh
# save-window-parts.sh RUNNER PROBE: logo-run --save-window saves the main window's form as the
# host's printed picture has it: with the docked tool window and the page, without the windows
# of their own that lie over it on the screen. A text box's font bar, shown (the box answers
# showToolbar true) or hidden, leaves the picture the same; the tool window's switch is in it.
set -u
runner=$1 probe=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
for bar in true false; do
  cat >"$dir/parts.logo" <<LOGO
newpage
setbgcolour [250 240 210]
new "toolwindow [name tools height 32]
ask "tools [new "button [name red aPos [4 4] size [28 24] switch true picture [setpc [220 30 30] setfc [220 30 30] filledcircle 7]]]
new "textbox [name box pos [-200 60] size [400 200] editing true stayEditing true showToolbar $bar]
print ask "box [showToolbar]
LOGO
  "$runner" --timeout 30 --window --save-window "$dir/$bar.png" "$dir/parts.logo" \
    >"$dir/out" 2>"$dir/err" || fail "the run with the bar $bar failed: $(cat "$dir/err")"
  [ "$(cat "$dir/out")" = "$bar" ] || fail "the font bar shown is $(cat "$dir/out"), not $bar"
done
for bar in true false; do
  # The switch's red face in the tool window, the page, the box's frame and white.
  sh "$(dirname "$0")/painted.sh" "$probe" "$dir/$bar.png" \
    size 798 501 at 19 17 220 30 30 at 400 480 250 240 210 at 400 219 0 0 0 \
    at 400 300 255 255 255 || fail "the picture lacks the tool window, the page or the box"
  # The page between the tool window and the box, where the font bar lies on the screen
  # (centred over the box, 5 pixels above it), is the page's colour alone.
  [ "$("$probe" "$dir/$bar.png" 1 33 796 186 250 240 210)" = 0 ] \
    || fail "with the bar $bar something lies over the page above the box"
done
echo "the window's picture: the tool window and the page, not the font bar"
