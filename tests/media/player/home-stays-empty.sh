#!/bin/sh
# home-stays-empty.sh LOGO-RUN FOLDER: runs a Logo program that plays a video in a media player
# (logo-run's window mode, in FOLDER, where the video is) with HOME, TMPDIR and the session's
# runtime folder in fresh folders and without a shared plugin registry, so GStreamer and its
# editing services start as a program of the user's would; when the run has ended HOME and
# TMPDIR must be empty: the runtime writes nothing but into its private folder, which goes.
set -u
run=$1
folder=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/home" "$work/run"
chmod 700 "$work/run"
cat > "$work/program.logo" <<'LOGO'
(newpage "a)
new "mediaplayer [name m filename video320.ogg]
ask "m [play_mm]
wait 5
ask "m [stop_mm print duration]
print "done
LOGO
cd "$folder" || exit 1
out=$(env -u GST_REGISTRY TMPDIR="$work/tmp" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  LOGO_MEDIA_NULL_SINK=1 QT_QPA_PLATFORM=offscreen "$run" --window --timeout 60 "$work/program.logo" 2>&1)
status=$?
echo "$out"
case "$out" in
  *done*) ;;
  *) echo "FAIL: the program did not run to its end"; exit 1 ;;
esac
[ "$status" -eq 0 ] || { echo "FAIL: status $status"; exit 1; }
left=$(find "$work/tmp" "$work/home" -mindepth 1)
[ -z "$left" ] || { echo "FAIL: left behind:"; echo "$left"; exit 1; }
echo "nothing left"
