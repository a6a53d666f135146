#!/usr/bin/env bash
# home-stays-empty.sh PROGRAM: runs a packed program in a real window (the X server of
# on-xvfb.sh, over xcb) with HOME and TMPDIR empty folders of the test's own and no session
# runtime folder named, three times: with the XDG folders empty folders too, with the XDG
# variables empty, and with them unset. Nothing may appear in any of those folders, nor in the real home the
# password file names for the user (where Mesa's shader cache went whatever HOME said), and
# the run must not warn that XDG_RUNTIME_DIR is not set.
#
# The real home is checked in a mount namespace of its own with an empty file system over it,
# so other programs of the user cannot touch it meanwhile; without the rights for that, files
# newer than the run's start in the libraries' usual folders there count.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in home config cache data state tmp; do mkdir "$work/$d"; done
realhome=$(getent passwd "$(id -u)" | cut -d: -f6)

run() {
  local xdg=()
  for d in CONFIG CACHE DATA STATE; do
    case "$1" in
      folders) xdg+=("XDG_${d}_HOME=$work/$(echo "$d" | tr A-Z a-z)") ;;
      empty) xdg+=("XDG_${d}_HOME=") ;;
      unset) xdg+=(-u "XDG_${d}_HOME") ;;
    esac
  done
  env -u XDG_RUNTIME_DIR "${xdg[@]}" HOME="$work/home" TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb \
    LOGO_RUNTIME_NO_DIALOGS=1 LOGO_RUNTIME_QUIT_AFTER=5 "$program" >>"$work/out" 2>&1
  echo $? >>"$work/status"
}

isolated=0
case "$program" in
  "$realhome"/*) ;;  # the program itself lives in the home
  *)
    if [ -n "$realhome" ] && [ -d "$realhome" ] &&
       unshare -m --propagation private sh -c "mount -t tmpfs logo-home '$realhome'" 2>/dev/null
    then
      isolated=1
    fi
    ;;
esac
if [ "$isolated" = 1 ]; then
  export -f run
  export work program
  unshare -m --propagation private bash -c '
    mount -t tmpfs logo-home "$1" || exit 1
    run folders
    run empty
    run unset
    find "$1" -mindepth 1 >"$work/realhome"' sh "$realhome"
else
  touch "$work/start"
  sleep 1
  run folders
  run empty
  run unset
  for d in .cache/mesa_shader_cache .cache/fontconfig .cache/gstreamer-1.0 .cache/qtshadercache \
           .cache/QtWebEngine .config/pulse .local/share/QtWebEngine .pki; do
    [ -d "$realhome/$d" ] && find "$realhome/$d" -newer "$work/start"
  done >"$work/realhome"
fi
cat "$work/out"
failed=0
status=$(tr '\n' ' ' <"$work/status" 2>/dev/null)
[ "$status" = "0 0 0 " ] || { echo "FAIL: exit statuses $status"; failed=1; }
[ "$(grep -c "Logo runtime demo" "$work/out")" = 3 ] || {
  echo "FAIL: the program did not run three times"
  failed=1
}
if grep -q "XDG_RUNTIME_DIR" "$work/out"; then
  echo "FAIL: the run warned of its runtime folder"
  failed=1
fi
left=$(find "$work/home" "$work/config" "$work/cache" "$work/data" "$work/state" "$work/tmp" \
  -mindepth 1)
if [ -n "$left" ]; then
  echo "FAIL: files appeared:"
  echo "$left"
  failed=1
fi
if [ -s "$work/realhome" ]; then
  echo "FAIL: files appeared in the real home $realhome:"
  cat "$work/realhome"
  failed=1
fi
[ "$failed" = 0 ] && echo "nothing written outside the run's own folder (real home isolated: $isolated)"
exit "$failed"
